#include "print/page_geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korva::print {
namespace {

TEST(PageGeometry, MillimetresToPoints) {
  EXPECT_DOUBLE_EQ(mm_to_pt(25.4), 72.0);
  EXPECT_DOUBLE_EQ(kPaperWidthPt, 164.40944881889763);
  EXPECT_DOUBLE_EQ(mm_to_pt(100), 283.46456692913387);
}

TEST(PageGeometry, ReceiptPageIs58mmWideAndAtLeast1mmLong) {
  struct Case {
    std::uint32_t height_mm;
    double height_pt;
  };
  const Case cases[] = {
      {0, 2.834645669291339},  // taken as 1 mm
      {1, 2.834645669291339},
      {100, 283.46456692913387},
      {163, 462.04724409448818},
      {std::numeric_limits<std::uint32_t>::max(), 4294967295.0 / 25.4 * 72},
  };
  for (const auto& c : cases) {
    const auto page = receipt_page(c.height_mm);
    EXPECT_DOUBLE_EQ(page.width_pt, 164.40944881889763) << c.height_mm;
    EXPECT_DOUBLE_EQ(page.height_pt, c.height_pt) << c.height_mm;
  }
}

TEST(PageGeometry, CustomPageSizeKeepsEveryDigit) {
  EXPECT_EQ(custom_page_size_option(receipt_page(100)),
            "Custom.164.40944881889763x283.46456692913387");
  EXPECT_EQ(custom_page_size_option(PageSize{72, 144}), "Custom.72x144");
}

TEST(PageGeometry, ImageShrinksProportionallyToFitAndIsCentred) {
  const PageSize page = receipt_page(100);  // 164.409… × 283.465…
  struct Case {
    const char* what;
    double width;
    double height;
    double scale;
  };
  const Case cases[] = {
      // Wider than the page, short: the width decides.
      {"wide", 438, 600, 164.40944881889763 / 438},
      // Taller than the page after the width fit: the length decides.
      {"long", 438, 1200, 283.46456692913387 / 1200},
      // Smaller than the page both ways: drawn at one point per pixel, never enlarged.
      {"small", 100, 50, 1.0},
      // Exactly the page.
      {"exact", 164.40944881889763, 283.46456692913387, 1.0},
      // Only taller.
      {"tall", 100, 1000, 283.46456692913387 / 1000},
  };
  for (const auto& c : cases) {
    const auto placed = place_on_page(c.width, c.height, page);
    EXPECT_DOUBLE_EQ(placed.scale, c.scale) << c.what;
    EXPECT_DOUBLE_EQ(placed.width, c.width * c.scale) << c.what;
    EXPECT_DOUBLE_EQ(placed.height, c.height * c.scale) << c.what;
    EXPECT_LE(placed.width, page.width_pt + 1e-9) << c.what;
    EXPECT_LE(placed.height, page.height_pt + 1e-9) << c.what;
    // Centred: equal room on both sides, none of it negative.
    EXPECT_NEAR(placed.x * 2 + placed.width, page.width_pt, 1e-9) << c.what;
    EXPECT_NEAR(placed.y * 2 + placed.height, page.height_pt, 1e-9) << c.what;
    EXPECT_GE(placed.x, -1e-9) << c.what;
    EXPECT_GE(placed.y, -1e-9) << c.what;
  }
}

TEST(PageGeometry, ReceiptOfTheInterfaceFillsThePageWidth) {
  // 438 pixels wide, 1200 high; the interface asks for ceil(1200 / 7.559…) + 4 = 163 mm.
  const auto placed = place_on_page(438, 1200, receipt_page(163));
  EXPECT_DOUBLE_EQ(placed.x, 0);
  EXPECT_DOUBLE_EQ(placed.width, kPaperWidthPt);
  EXPECT_NEAR(placed.height, 1200 * kPaperWidthPt / 438, 1e-9);
  EXPECT_NEAR(placed.y, (mm_to_pt(163) - placed.height) / 2, 1e-9);
}

}  // namespace
}  // namespace korva::print
