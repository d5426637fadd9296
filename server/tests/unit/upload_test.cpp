// Uploads through the dispatcher: images only, stored under random names.
#include "handler_fixture.hpp"
#include "platform/png.hpp"

namespace korva::server::testing {
namespace {

// Builds a multipart body with one part under the given field name. The filename always holds
// parent-directory segments, and the stored path checked later starts with the store prefix
// whatever that name says.
std::string form_with_file(const std::string& field, const std::string& bytes) {
  return "--KorvaBoundary\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"../../etc/passwd.png\"\r\nContent-Type: image/png\r\n\r\n" + bytes +
         "\r\n--KorvaBoundary--\r\n";
}

class UploadTest : public HandlerFixture {
 protected:
  // A 2048-byte limit lets the 3000-byte case trip the size rule.
  void configure(Settings& settings) override { settings.max_upload_bytes = 2048; }
  // The content type names the same boundary that form_with_file writes.
  nlohmann::json upload(const std::string& body, const std::string& token) {
    return call(Method::kPost, "/api/store/upload", body, token,
                "multipart/form-data; boundary=KorvaBoundary");
  }
};

// The answer is a path on this server whatever Host the request named (the fixture's
// requests name 127.0.0.1:8080): an address built from it would be stored in records.
TEST_F(UploadTest, StoresImagesAndAnswersTheirPath) {
  const auto owner = seed_brand("总店", "13900000001");
  // A 4×4 raster is encoded to PNG, and value() unwraps the encoder's result.
  const auto png = encode_png(Raster(4, 4, {9, 9, 9})).value();
  const auto answer = upload(form_with_file("file", png), owner.token);
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  const std::string url = answer["data"];
  // The answer is a server path: the store id, then a fixed month segment, then the name.
  const std::string prefix = "/uploads/" + std::to_string(owner.store_id) + "/202506/";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  // Removing the "/uploads/" part gives the key the upload store looks up. The stored file has
  // exactly the PNG's size, so it is written unchanged.
  const auto found = uploads_->find(url.substr(std::string("/uploads/").size()));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->mime, "image/png");
  EXPECT_EQ(std::filesystem::file_size(found->path), png.size());
}

// The base configure runs first, so the 2048-byte limit still holds here.
class PublicUrlUploadTest : public UploadTest {
 protected:
  void configure(Settings& settings) override {
    UploadTest::configure(settings);
    settings.public_url = "https://img.example/";
  }
};

TEST_F(PublicUrlUploadTest, AnswersAbsoluteUrlsOnTheConfiguredAddress) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto answer =
      upload(form_with_file("file", encode_png(Raster(2, 2, {1, 2, 3})).value()), owner.token);
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  const std::string url = answer["data"];
  EXPECT_EQ(url.rfind("https://img.example/uploads/" + std::to_string(owner.store_id) + "/", 0), 0u)
      << url;
}

// The part header always claims image/png. SVG and shell text are still refused with 415, so the
// check goes by the bytes. A wrong field name and an empty file give 400, and 3000 bytes over the
// 2048 limit give 413.
TEST_F(UploadTest, RefusesWhatIsNotAnImage) {
  const auto owner = seed_brand("总店", "13900000001");
  const struct {
    std::string body;
    int code;
    const char* message;
  } cases[] = {
      {form_with_file("file", "<svg onload=alert(1)>"), 415,
       "只能上传图片（PNG、JPEG、GIF、WebP）"},
      {form_with_file("file", "#!/bin/sh\nrm -rf /"), 415, "只能上传图片（PNG、JPEG、GIF、WebP）"},
      {form_with_file("picture", "\x89PNG"), 400, "请选择要上传的文件（字段 file）"},
      {form_with_file("file", ""), 400, "上传的文件是空的"},
      {form_with_file("file", std::string(3000, 'x')), 413, "上传文件过大（上限 2 KB）"},
  };
  for (const auto& c : cases) {
    const auto answer = upload(c.body, owner.token);
    EXPECT_EQ(code_of(answer), c.code) << c.message;
    EXPECT_EQ(answer["msg"], c.message);
  }
  // An empty token gets 401, and a JSON body on the upload route gets 400.
  EXPECT_EQ(code_of(upload(form_with_file("file", "x"), "")), 401);
  EXPECT_EQ(code_of(call(Method::kPost, "/api/store/upload", "{}", owner.token)), 400);
  // No uploads directory exists afterwards, so none of the refused calls wrote anything.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "uploads"));
}

}  // namespace
}  // namespace korva::server::testing
