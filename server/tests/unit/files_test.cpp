// Content sniffing, the upload store's naming, static files and CORS.
#include <gtest/gtest.h>

#include <fstream>

#include "core/crypto.hpp"
#include "http/cors.hpp"
#include "http/static_files.hpp"
#include "platform/image_type.hpp"
#include "platform/png.hpp"
#include "platform/upload_store.hpp"

namespace korva::server {
namespace {

using namespace std::string_literals;

// The whole PNG from encode_png is recognised, but the PNG prefix alone in the list below is not,
// so sniffing reads more than the leading signature.
TEST(ImageSniffing, ByContentOnly) {
  const Raster raster(2, 2, {1, 2, 3});
  const auto png = encode_png(raster).value();
  EXPECT_EQ(sniff_image(png)->mime, "image/png");
  EXPECT_EQ(sniff_image("\xff\xd8\xff\xe0 jfif"s)->extension, "jpg");
  EXPECT_EQ(sniff_image("GIF89a\x01\x00\x01\x00\x00\x00\x00"s)->mime, "image/gif");
  EXPECT_EQ(sniff_image("RIFF\x10\x00\x00\x00WEBPVP8 data"s)->mime, "image/webp");
  for (const auto& not_image :
       {"<svg xmlns='http://www.w3.org/2000/svg'/>"s, "%PDF-1.7"s, "\x89PNG\r\n\x1a\n"s,
        "MZ\x90\x00"s, ""s, "RIFF\x10\x00\x00\x00WAVEfmt "s}) {
    // SVG text, PDF, executables, empty input and a RIFF container that is not WEBP all give no
    // image type.
    EXPECT_FALSE(sniff_image(not_image)) << not_image;
  }
}

class UploadStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(crypto_init());
    // crypto_init is asserted before random_hex names the per-test root. TearDown removes that
    // root.
    root_ = std::filesystem::temp_directory_path() / ("korva-uploads-" + random_hex(6));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(UploadStoreTest, StoresUnderRandomNamesAndFindsOnlyThoseShapes) {
  const UploadStore store(root_);
  const auto saved = store.save(12, "202506", "bytes", *image_type_for_extension("png"));
  ASSERT_TRUE(saved) << saved.error();
  // The relative path is "12/202506/" plus 32 name characters plus ".png": 10 + 32 + 4 = 46.
  EXPECT_EQ(saved->relative.size(), std::string("12/202506/").size() + 32 + 4);
  const auto found = store.find(saved->relative);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->mime, "image/png");
  const auto other = store.save(12, "202506", "bytes", *image_type_for_extension("png"));
  // Two saves of the same bytes get different names, so the name does not come from the content
  // alone.
  EXPECT_NE(other->relative, saved->relative);

  // find() accepts only the exact shape that save writes. Traversal, a short month, uppercase hex,
  // svg, an empty name and an empty path all miss, even though secret.txt exists under the root.
  std::ofstream(root_ / "secret.txt") << "x";
  for (const auto* bad : {"../secret.txt", "secret.txt", "12/202506/../../secret.txt",
                          "12/2025/abc.png", "12/202506/0123456789abcdef0123456789abcdef.svg",
                          "x/202506/0123456789abcdef0123456789abcdef.png",
                          "12/202506/0123456789ABCDEF0123456789ABCDEF.png", "12/202506/.png", ""}) {
    EXPECT_FALSE(store.find(bad)) << bad;
  }
}

TEST(StaticFiles, ResolvesOnlyPlainNamesInsideTheRoot) {
  const auto root =
      std::filesystem::temp_directory_path() / ("korva-static-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "assets");
  std::ofstream(root / "index.html") << "<html>";
  std::ofstream(root / "assets" / "app 1.js") << "x";
  std::ofstream(root / ".env") << "secret";
  EXPECT_EQ(resolve_static(root, "/index.html"), root / "index.html");
  // The path is percent-decoded, so %20 matches the space in the file name.
  EXPECT_EQ(resolve_static(root, "/assets/app%201.js"), root / "assets" / "app 1.js");
  for (const auto* bad :
       {"/", "", "index.html", "/../etc/passwd", "/assets/../index.html", "/%2e%2e/etc/passwd",
        "/assets%2f..%2findex.html", "/.env", "/assets/./app%201.js", "/assets//app%201.js",
        "/index.html%00.png", "/assets\\app.js", "/missing.js", "/assets"}) {
    // Each is refused: no leading slash, dot segments (plain or encoded), encoded slashes, hidden
    // files, empty segments, NUL, backslashes, a directory and a missing file.
    EXPECT_FALSE(resolve_static(root, bad)) << bad;
  }
  // Client-side routes take the index fallback, while a missing asset path does not.
  EXPECT_TRUE(wants_index_fallback("/member"));
  EXPECT_TRUE(wants_index_fallback("/stat/my-performance"));
  EXPECT_FALSE(wants_index_fallback("/assets/missing.js"));
  EXPECT_EQ(mime_for("a/b.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mime_for("latest.json"), "application/json; charset=utf-8");
  EXPECT_EQ(mime_for("ui.zip"), "application/zip");
  // MIME types follow the file extension, and an unknown extension gets octet-stream.
  EXPECT_EQ(mime_for("unknown.bin"), "application/octet-stream");
  std::filesystem::remove_all(root);
}

TEST(Cors, AllowsListedOriginsOnly) {
  const CorsPolicy cors({"app://localhost", "http://127.0.0.1:8080"});
  EXPECT_TRUE(cors.allows("app://localhost"));
  EXPECT_TRUE(cors.allows("http://127.0.0.1:8080"));
  EXPECT_FALSE(cors.allows("http://evil.test"));
  EXPECT_FALSE(cors.allows(""));
  // Origins must match exactly: a longer origin that starts with a listed one is refused, and so
  // is the empty string.
  EXPECT_FALSE(cors.allows("app://localhost.evil"));
}

TEST(Png, EncodesAndWrapsInDataUrls) {
  Raster raster(3, 1, {0, 0, 0});
  raster.set(1, 0, {255, 0, 0});
  // Writing outside the raster is ignored rather than failing.
  raster.set(9, 9, {1, 1, 1});  // outside: ignored
  const auto png = encode_png(raster).value();
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // data_url joins the MIME type, ";base64," and the base64 of the payload.
  EXPECT_EQ(data_url("image/png", "abc"), "data:image/png;base64,YWJj");
}

}  // namespace
}  // namespace korva::server
