// Decoding of JSON bodies, multipart uploads and query strings.
#include "core/body_decoding.hpp"

#include <gtest/gtest.h>

#include "core/api_error.hpp"

namespace korva::server {
namespace {

// Runs the call and expects an ApiError with the given code, returning its message; if nothing is
// thrown it returns an empty string, so a comparison against a message fails and EXPECT_NE(...,
// "") means "it threw". Other exception types propagate.
std::string failure(const std::function<void()>& run, ErrorCode expected = ErrorCode::kInvalid) {
  try {
    run();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.code(), expected) << e.what();
    return e.what();
  }
  return {};
}

TEST(JsonBody, ObjectsOnly) {
  // An empty or whitespace-only body decodes to an empty object instead of failing.
  EXPECT_EQ(decode_json_object(""), nlohmann::json::object());
  EXPECT_EQ(decode_json_object(" \r\n"), nlohmann::json::object());
  EXPECT_EQ(decode_json_object(R"({"a":1})")["a"], 1);
  EXPECT_EQ(failure([] { (void)decode_json_object("[1,2]"); }), "请求内容应为 JSON 对象");
  EXPECT_EQ(failure([] { (void)decode_json_object("\"text\""); }), "请求内容应为 JSON 对象");
  // The input ends after its 5th byte; the message points near byte 6.
  EXPECT_EQ(failure([] { (void)decode_json_object(R"({"a":)"); }),
            "请求内容不是有效的 JSON（第 6 个字节附近有误）");
  // The byte 0xff inside a string is not valid UTF-8; only the presence of a message is checked.
  EXPECT_NE(failure([] { (void)decode_json_object("{\"a\":\"\xff\"}"); }), "");
  // 1e400 lies outside the range of a double and is refused with its own message.
  EXPECT_EQ(failure([] { (void)decode_json_object(R"({"price": 1e400})"); }),
            "请求内容中的数字超出范围");
}

TEST(JsonBody, NestingIsBounded) {
  // The object plus 30 arrays make 31 levels, just under the 32-level limit named in the message
  // below.
  std::string ok = "{\"a\":" + std::string(30, '[') + std::string(30, ']') + "}";
  EXPECT_NO_THROW((void)decode_json_object(ok));
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // However deep the input, the same limit message comes back.
  EXPECT_EQ(failure([&] { (void)decode_json_object(deep); }), "请求内容嵌套过深（最多 32 层）");
  // Brackets inside strings do not count.
  const std::string quoted = "{\"a\":\"" + std::string(100, '[') + "\"}";
  EXPECT_NO_THROW((void)decode_json_object(quoted));
}

// Each part is headers, a blank line and content; it is preceded by "--boundary" CRLF and followed
// by CRLF, and the body ends with the close delimiter "--boundary--" CRLF.
std::string multipart(const std::string& boundary, const std::vector<std::string>& parts) {
  std::string body;
  for (const auto& part : parts)
    body.append("--").append(boundary).append("\r\n").append(part).append("\r\n");
  body += "--" + boundary + "--\r\n";
  return body;
}

TEST(Multipart, FilesWithTheirFields) {
  const auto body =
      multipart("XyZ", {"Content-Disposition: form-data; name=\"note\"\r\n\r\nhello",
                        "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                        "Content-Type: image/png\r\n\r\n\x89PNG-bytes"});
  // The text field "note" has no filename and is left out; only the file part is returned.
  const auto files = decode_multipart("multipart/form-data; boundary=XyZ", body, 1024);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].field, "file");
  EXPECT_EQ(files[0].filename, "a.png");
  EXPECT_EQ(files[0].content_type, "image/png");
  EXPECT_EQ(files[0].bytes, "\x89PNG-bytes");
}

TEST(Multipart, TheLastDelimiterMayEndTheBody) {
  // With and without the line break after the close delimiter, and with an epilogue.
  const std::string part =
      "Content-Disposition: form-data; name=\"file\"; filename=\"m.xlsx\"\r\n\r\nPK-bytes";
  // A boundary that itself starts with dashes, so every delimiter line begins with six dashes.
  const auto with_break = multipart("----formdata-undici-048464451470", {part});
  for (const auto& body :
       {with_break, with_break.substr(0, with_break.size() - 2), with_break + "epilogue\r\n"}) {
    const auto files = decode_multipart(
        "multipart/form-data; boundary=----formdata-undici-048464451470", body, 1024);
    ASSERT_EQ(files.size(), 1u) << body;
    EXPECT_EQ(files[0].bytes, "PK-bytes");
  }
}

TEST(Multipart, RefusesWhatIsNotAnUpload) {
  const auto body = multipart(
      "b", {"Content-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\n0123456789"});
  EXPECT_EQ(failure([&] { (void)decode_multipart("application/json", body, 100); }),
            "上传内容应为 multipart/form-data");
  // No boundary parameter, so the body cannot be split.
  EXPECT_EQ(failure([&] { (void)decode_multipart("multipart/form-data", body, 100); }),
            "上传内容缺少有效的分隔符");
  // A 10-byte file over a 5-byte limit gives kTooLarge; 5 bytes is shown as 0 KB, so the KB figure
  // is rounded down.
  EXPECT_EQ(failure([&] { (void)decode_multipart("multipart/form-data; boundary=b", body, 5); },
                    ErrorCode::kTooLarge),
            "上传文件过大（上限 0 KB）");
  // A body with no delimiter gives no files rather than an error.
  EXPECT_TRUE(decode_multipart("multipart/form-data; boundary=b", "garbage", 100).empty());
}

TEST(Query, DecodesPercentAndPlus) {
  // %20 and + both decode to a space, "flag" without '=' maps to an empty value, and for a
  // repeated key "a" the last value wins.
  const auto query = decode_query("mobile=138%2000&name=%E6%9F%AF+%E6%B2%83&flag&=x&a=1&a=2");
  EXPECT_EQ(query.at("mobile"), "138 00");
  EXPECT_EQ(query.at("name"), "柯 沃");
  EXPECT_EQ(query.at("flag"), "");
  EXPECT_EQ(query.at("a"), "2");
  EXPECT_TRUE(decode_query("").empty());
  // %G1 has a non-hex digit and %4 is cut short; both are refused with the same message.
  EXPECT_EQ(failure([] { (void)decode_query("a=%G1"); }), "查询参数的编码有误");
  EXPECT_EQ(failure([] { (void)decode_query("a=%4"); }), "查询参数的编码有误");
}

}  // namespace
}  // namespace korva::server
