/*
 * Tests the drawing of a receipt image with cairo. ReceiptImage::create turns straight-alpha RGBA
 * bytes into an image or refuses sizes cairo cannot hold. Page paints a white cairo image surface,
 * scales it to the wanted pixels per point and calls draw_receipt, so tests can read back
 * composited pixels and check scaling, centring and colour conversion. render_receipt_pdf is
 * checked for a single page with the exact media box and for extreme page lengths.
 */
#include "print/receipt_pdf.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <regex>

namespace korva::print {
namespace {

// Local to this file; the Rgb in the PDF helpers is a different type.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Lets gtest print colours in failure messages.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// A white page at `pixels_per_pt` with the receipt drawn on it.
class Page {
 public:
  // The surface size is the page in points times pixels_per_pt, rounded; 164.409 pt at 2 px per pt
  // gives 329 pixels.
  Page(const ReceiptImage& image, const PageSize& page, double pixels_per_pt = 1)
      : surface_(cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(page.width_pt * pixels_per_pt)),
            static_cast<int>(std::lround(page.height_pt * pixels_per_pt)))) {
    ContextPtr cr(cairo_create(surface_.get()));
    // Painting white first means transparent parts of the receipt show as paper.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    // After scaling, draw_receipt works in points whatever the surface resolution.
    cairo_scale(cr.get(), pixels_per_pt, pixels_per_pt);
    draw_receipt(cr.get(), image, page);
    // Flushed so the pixel data read by at is complete.
    cairo_surface_flush(surface_.get());
  }

  // RGB24 stores each pixel as a native 32-bit word with red in bits 16 to 23, green in 8 to 15
  // and blue in 0 to 7; rows are stride bytes apart, which can be more than width × 4.
  Rgb at(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_.get()) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    std::uint32_t word = 0;
    std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
    return {static_cast<int>(word >> 16U & 0xFFU), static_cast<int>(word >> 8U & 0xFFU),
            static_cast<int>(word & 0xFFU)};
  }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }

 private:
  SurfacePtr surface_;
};

ReceiptImage make_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  auto image = ReceiptImage::create(std::move(rgba), width, height);
  // A refused image is reported as a non-fatal test failure carrying its message.
  EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.error());
  return std::move(image).value();
}

// Four quadrants: red, green, blue, black, each `side` pixels square.
std::vector<std::uint8_t> quadrants(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::array<std::uint8_t, 4> c{0, 0, 0, 255};
      // For an odd size the right and bottom halves get the extra column or row; every pixel is
      // fully opaque.
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      if (!right && !bottom) c[0] = 255;
      if (right && !bottom) c[1] = 255;
      if (!right && bottom) c[2] = 255;
      std::memcpy(&rgba[(std::size_t{y} * width + x) * 4], c.data(), 4);
    }
  }
  return rgba;
}

TEST(ReceiptImage, CairoSeesTheStraightAlphaColours) {
  // Drawn unscaled over white: what cairo composites shows the conversion was right.
  const auto image = make_image({255, 0, 0, 255, 0, 255, 0, 128,  //
                                 10, 20, 30, 0, 200, 100, 50, 51},
                                2, 2);
  const Page page(image, PageSize{2, 2});
  EXPECT_EQ(page.at(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(page.at(1, 0), (Rgb{127, 255, 127}));  // 128 + 255 × 127/255 in green
  EXPECT_EQ(page.at(0, 1), (Rgb{255, 255, 255}));  // transparent: paper shows
  EXPECT_EQ(page.at(1, 1), (Rgb{244, 224, 214}));  // 40, 20, 10 + 255 × 204/255
}

TEST(ReceiptImage, RefusesSizesCairoCannotHold) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  // The byte count is right for each size, so only the dimension of 40000 is to blame.
  for (const auto& c : {Case{40000, 1}, Case{1, 40000}}) {
    auto image = ReceiptImage::create(
        std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4), c.width, c.height);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error(), "创建小票图像失败");
  }
  EXPECT_FALSE(ReceiptImage::create({1, 2, 3}, 1, 1).ok());  // a buffer of the wrong length
}

TEST(DrawReceipt, WideBitmapShrinksToThePageWidth) {
  // 438 × 600 on a 58 × 100 mm page: scale 164.41/438, drawn 164.41 × 225.2, 29.1 from the top.
  const auto image = make_image(quadrants(438, 600), 438, 600);
  const Page page(image, receipt_page(100), 2);
  // Half the unused length above the image, times 2 px per pt.
  const double top = (283.46456692913387 - 600 * 164.40944881889763 / 438) / 2 * 2;  // px
  const double bottom = 283.46456692913387 * 2 - top;
  const int mid_x = page.width() / 2;
  const int mid_y = static_cast<int>((top + bottom) / 2);
  // Samples sit 4 px inside or outside an edge, clear of anti-aliased borders.
  EXPECT_EQ(page.at(5, static_cast<int>(top) - 4), (Rgb{255, 255, 255}));     // paper above
  EXPECT_EQ(page.at(5, static_cast<int>(bottom) + 4), (Rgb{255, 255, 255}));  // paper below
  EXPECT_EQ(page.at(2, static_cast<int>(top) + 4), (Rgb{255, 0, 0}));         // left edge of image
  // The image fills the width, so 2 px in from either side is still image.
  EXPECT_EQ(page.at(page.width() - 3, static_cast<int>(top) + 4), (Rgb{0, 255, 0}));
  EXPECT_EQ(page.at(2, static_cast<int>(bottom) - 4), (Rgb{0, 0, 255}));
  EXPECT_EQ(page.at(page.width() - 3, static_cast<int>(bottom) - 4), (Rgb{0, 0, 0}));
  EXPECT_EQ(page.at(mid_x - 4, mid_y - 4), (Rgb{255, 0, 0}));
  EXPECT_EQ(page.at(mid_x + 4, mid_y + 4), (Rgb{0, 0, 0}));
}

TEST(DrawReceipt, LongBitmapShrinksToThePageLengthAndIsCentred) {
  // 438 × 1200 on 100 mm: scale 283.46/1200 = 0.236, drawn 103.5 wide, 30.5 in from each side.
  const auto image = make_image(quadrants(438, 1200), 438, 1200);
  const Page page(image, receipt_page(100), 2);
  // The drawn width in pixels is the image width times the length-fit scale, times 2 px per pt.
  const double drawn = 438 * 283.46456692913387 / 1200 * 2;  // px
  const double left = (page.width() - drawn) / 2;
  // 40 px is well inside the top half of the image, where red and green meet.
  const int y = 40;
  EXPECT_EQ(page.at(static_cast<int>(left) - 4, y), (Rgb{255, 255, 255}));
  EXPECT_EQ(page.at(static_cast<int>(left) + 4, y), (Rgb{255, 0, 0}));
  EXPECT_EQ(page.at(static_cast<int>(left + drawn) - 4, y), (Rgb{0, 255, 0}));
  EXPECT_EQ(page.at(static_cast<int>(left + drawn) + 4, y), (Rgb{255, 255, 255}));
  EXPECT_EQ(page.at(static_cast<int>(left) + 4, page.height() - 3), (Rgb{0, 0, 255}));
}

TEST(DrawReceipt, SmallBitmapIsNotEnlarged) {
  const auto image = make_image(quadrants(20, 10), 20, 10);
  // 1 px per pt: the 20 × 10 image stays 20 × 10, from x ≈ 72 and y = 45 to 55.
  const PageSize size{164.40944881889763, 100};
  const Page page(image, size);
  const int left = static_cast<int>((164.40944881889763 - 20) / 2);
  EXPECT_EQ(page.at(left - 2, 50), (Rgb{255, 255, 255}));
  EXPECT_EQ(page.at(left + 2, 46), (Rgb{255, 0, 0}));
  // left + 18 is in the right half and y 53 in the bottom half, so black.
  EXPECT_EQ(page.at(left + 18, 53), (Rgb{0, 0, 0}));
  EXPECT_EQ(page.at(left + 24, 50), (Rgb{255, 255, 255}));
}

TEST(RenderReceiptPdf, OnePageOfTheExactSize) {
  const auto image = make_image(quadrants(438, 1200), 438, 1200);
  const auto pdf = render_receipt_pdf(image, receipt_page(100));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_TRUE(pdf->starts_with("%PDF-"));
  // Matches page objects but not /Pages, since the character after "Page" may not be an s.
  const std::regex page_object(R"(/Type\s*/Page[^s])");
  EXPECT_EQ(std::distance(std::sregex_iterator(pdf->begin(), pdf->end(), page_object),
                          std::sregex_iterator()),
            1);
  // The media box is written with six decimals: 58 mm × 100 mm in points.
  EXPECT_NE(pdf->find("/MediaBox [ 0 0 164.409449 283.464567 ]"), std::string::npos);
}

TEST(RenderReceiptPdf, ExtremePageLengthsStillMakeAPdf) {
  const auto image = make_image({0, 0, 0, 255}, 1, 1);
  // 0 mm becomes a 1 mm page; the largest 32-bit length must still produce a PDF.
  for (const std::uint32_t height_mm : {0U, 1U, 4294967295U}) {
    const auto pdf = render_receipt_pdf(image, receipt_page(height_mm));
    ASSERT_TRUE(pdf.ok()) << height_mm << ": " << pdf.error();
    EXPECT_TRUE(pdf->starts_with("%PDF-")) << height_mm;
  }
}

}  // namespace
}  // namespace korva::print
