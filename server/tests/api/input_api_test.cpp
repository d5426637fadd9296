// Hostile input over HTTP: malformed and oversized bodies, wrong types, non-image uploads,
// SQL metacharacters in every text field.
#include "harness.hpp"

namespace korva::apitest {
namespace {

class InputApi : public ApiTest {
 protected:
  std::vector<std::string> server_args() const override {
    return {"--max-json-kb", "8", "--max-upload-kb", "16"};
  }
};

TEST_F(InputApi, MalformedBodiesAndWrongTypes) {
  const auto admin = login_as_admin();
  const struct {
    std::string body;
    int code;
    const char* message;
  } cases[] = {
      {"{\"name\":", 400, "请求内容不是有效的 JSON（第 9 个字节附近有误）"},
      {"not json at all", 400, "请求内容不是有效的 JSON（第 2 个字节附近有误）"},
      {"[\"name\"]", 400, "请求内容应为 JSON 对象"},
      {R"({"name": ["a"]})", 400, "参数 name 应为文本"},
      {R"({"name": "店", "industry_id": {"id": 1}})", 400, "参数 industry_id 应为整数"},
      {R"({"name": "店", "images": [1]})", 400, "参数 images[0] 应为文本"},
      {R"({"name": "店", "contact_mobile": 13800000000})", 400, "参数 contact_mobile 应为文本"},
  };
  for (const auto& c : cases) {
    const auto result = http().post_raw("/api/store/form", c.body, "application/json", admin);
    ASSERT_EQ(result.status, 200) << c.body;
    const auto answer = result.json();
    EXPECT_EQ(answer["code"], c.code) << c.body;
    EXPECT_EQ(answer["msg"], c.message) << c.body;
  }
  const auto login_type =
      post("/api/store/auth/login", {{"mobile", 13800000000LL}, {"password", kDemoPassword}});
  EXPECT_EQ(login_type["msg"], "参数 mobile 应为文本");
  const auto switch_type = post("/api/store/account/switch-store", {{"store_id", "二"}}, admin);
  EXPECT_EQ(switch_type["msg"], "参数 store_id 应为整数");
}

TEST_F(InputApi, OversizedBodies) {
  const auto admin = login_as_admin();
  const nlohmann::json big = {{"name", "店"},
                              {"introduction", std::string(std::size_t{20} * 1024, 'x')}};
  const auto over = http().post_json("/api/store/form", big, admin);
  ASSERT_EQ(over.status, 200);
  EXPECT_EQ(over.json()["code"], 413);
  EXPECT_EQ(over.json()["msg"], "请求内容过大（上限 8 KB）");
  // Past the transport's own limit (the larger of the two plus 64 KB) the body is dropped
  // as it arrives and the answer names that limit. (Far larger bodies are answered unread
  // and the connection closed: a raw-socket test covers those, since a client still sending
  // may see the reset before the answer.)
  const auto huge = http().post_raw("/api/store/form", std::string(std::size_t{200} * 1024, ' '),
                                    "application/json", admin);
  ASSERT_EQ(huge.status, 200) << huge.error;
  EXPECT_EQ(huge.json()["code"], 413);
  EXPECT_EQ(huge.json()["msg"], "请求内容过大（上限 80 KB）");
  // The server is still there.
  EXPECT_EQ(post("/api/store/auth/info", {}, admin)["code"], 0);
}

TEST_F(InputApi, UploadsAreImagesOnlyAndServedBackTyped) {
  const auto admin = login_as_admin();
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
  const auto uploaded = http().upload("/api/store/upload", "file", "photo.exe", gif, admin);
  ASSERT_EQ(uploaded.status, 200);
  const auto answer = uploaded.json();
  ASSERT_EQ(answer["code"], 0) << uploaded.body;
  const std::string url = answer["data"];
  ASSERT_EQ(url.rfind("/uploads/", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - 4), ".gif");
  const auto served = http().get(url);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.headers.at("content-type"), "image/gif");
  EXPECT_EQ(served.headers.at("x-content-type-options"), "nosniff");
  EXPECT_EQ(served.body, gif);

  const struct {
    std::string bytes;
    int code;
  } refused[] = {
      {"<html><script>alert(1)</script></html>", 415},
      {"%PDF-1.4 not an image", 415},
      {std::string(std::size_t{20} * 1024, '\xff'), 413},
  };
  for (const auto& r : refused) {
    const auto result = http().upload("/api/store/upload", "file", "x.png", r.bytes, admin);
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.json()["code"], r.code) << result.body;
  }
  EXPECT_EQ(http().upload("/api/store/upload", "file", "x.gif", gif, "").json()["code"], 401);
  EXPECT_EQ(http().get("/uploads/1/202501/../../../korva.db").status, 404);
  EXPECT_EQ(http().get("/uploads/" + std::string(32, 'a') + ".gif").status, 404);
}

// JSON routes take JSON bodies only as application/json. A page of another site can make a
// visitor's browser POST text/plain or form bodies without asking this server first; this
// type it cannot, so no such page can log in or drive any route from a visitor's browser.
TEST_F(InputApi, JsonBodiesMustSayTheirType) {
  const std::string credentials =
      nlohmann::json{{"mobile", kAdminMobile}, {"password", kDemoPassword}}.dump();
  const struct {
    const char* type;  // "": no Content-Type header
    int code;
  } cases[] = {
      {"text/plain", 415},
      {"text/plain;charset=UTF-8", 415},
      {"application/x-www-form-urlencoded", 415},
      {"multipart/form-data; boundary=x", 415},
      {"", 415},
      {"application/jsonp", 415},
      {"json", 415},
      {"application/json", 0},
      {"application/json; charset=utf-8", 0},
      {"Application/JSON", 0},
  };
  for (const auto& c : cases) {
    const std::string header = std::string("Content-Type:") + (*c.type ? " " : "") + c.type;
    const auto answer =
        http().send("POST", "/api/store/auth/login", credentials, {header, "Expect:"});
    ASSERT_EQ(answer.status, 200) << c.type;
    const auto envelope = answer.json();
    EXPECT_EQ(envelope["code"], c.code) << c.type;
    if (c.code != 0) {
      EXPECT_EQ(envelope["msg"], "请求内容应为 JSON（Content-Type: application/json）");
      EXPECT_TRUE(envelope["data"].is_null()) << c.type;
    }
  }
  // A POST without a body (the interface's logout, say) needs no type.
  const auto admin = login_as_admin();
  const auto bare = http().send("POST", "/api/store/auth/info", "",
                                {"Content-Type: text/plain", "Authorization: Bearer " + admin});
  EXPECT_EQ(bare.json()["code"], 0) << bare.body;
}

// Links a record stores are http(s) addresses or paths on this server. Browsers read "\" as
// "/", so "/\host/x" would lead to another host: backslashes are refused in every link field.
TEST_F(InputApi, LinkFieldsRefuseBackslashesAndOtherHosts) {
  const auto admin = login_as_admin();
  const struct {
    const char* path;
    nlohmann::json form;
    const char* key;
    bool list;
  } fields[] = {
      {"/api/store/product/form", {{"type", 1}, {"name", "链接"}}, "images", true},
      {"/api/store/form", {{"name", "总店"}}, "avatar", false},
      {"/api/store/form", {{"name", "总店"}}, "images", true},
      {"/api/store/form", {{"name", "总店"}}, "official_account_qrcode", false},
      {"/api/store/member/form", {{"name", "会员"}, {"mobile", "13912340011"}}, "avatar", false},
      {"/api/store/staff/form", {{"name", "员工"}}, "avatar", false},
  };
  const std::vector<std::string> refused = {"/\\evil.example/x.png",
                                            "/\\/evil.example/x.png",
                                            "//evil.example/x.png",
                                            "https://evil.example\\@img.example/x.png",
                                            "/uploads/1/a\\b.png",
                                            "/uploads/1/a.png\r\nX: y",
                                            "http:///evil.example/x.png",
                                            "javascript:alert(1)",
                                            "uploads/1/a.png"};
  for (const auto& field : fields) {
    for (const auto& url : refused) {
      auto form = field.form;
      form[field.key] = field.list ? nlohmann::json::array({url}) : nlohmann::json(url);
      EXPECT_EQ(post(field.path, form, admin)["code"], 400)
          << field.path << " " << field.key << " " << url;
    }
    auto form = field.form;
    const std::string url = "/uploads/1/202501/a.png";
    form[field.key] = field.list ? nlohmann::json::array({url}) : nlohmann::json(url);
    const auto saved = post(field.path, form, admin);
    EXPECT_EQ(saved["code"], 0) << field.path << " " << field.key << " " << saved.dump();
  }
}

// The answered address never comes from the request's Host header: it is stored in records
// and shown to other callers, so a request naming another host would plant links to it.
TEST_F(InputApi, UploadAddressesIgnoreTheHostHeader) {
  const auto admin = login_as_admin();
  const std::string gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
  const std::string boundary = "korva-host-test";
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.gif\""
                           "\r\nContent-Type: image/gif\r\n\r\n" +
                           gif + "\r\n--" + boundary + "--\r\n";
  const auto answer =
      http().send("POST", "/api/store/upload", body,
                  {"Host: evil.example", "Content-Type: multipart/form-data; boundary=" + boundary,
                   "Authorization: Bearer " + admin, "Expect:"});
  ASSERT_EQ(answer.status, 200) << answer.error;
  const auto envelope = answer.json();
  ASSERT_EQ(envelope["code"], 0) << answer.body;
  const std::string url = envelope["data"];
  EXPECT_EQ(url.find("evil"), std::string::npos) << url;
  EXPECT_EQ(url.rfind("/uploads/", 0), 0u) << url;
  EXPECT_EQ(http().get(url).body, gif);
}

TEST_F(InputApi, SqlMetacharactersAreStoredAsText) {
  const std::vector<std::string> nasty = {
      "'", "\"", "';--", "1' OR '1'='1", "x); DROP TABLE accounts;--", "%_\\", "$1 $$ :name ?"};
  // Login, captcha and code queries take them as plain values.
  for (const auto& text : nasty) {
    const auto login_answer = post("/api/store/auth/login", {{"mobile", text}, {"password", text}});
    EXPECT_EQ(login_answer["code"], 422) << text;
    const auto code = get("/api/verify/code?mobile=13912340009&captcha_key=" + url_encode(text) +
                          "&captcha=" + url_encode(text));
    EXPECT_NE(code["code"], 0) << text;  // a wrong captcha (or one too long to be one)
  }
  // A store registered under such a name keeps it.
  const auto token = register_store("a'b\"c;--", "13912340004", "meta-pass-1");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(post("/api/store/auth/info", {}, token)["data"]["store"]["name"], "a'b\"c;--");
  // Every text field of the store record.
  const std::map<std::string, std::size_t> limits = {
      {"name", 30},    {"province", 20},     {"city", 20},           {"area", 20},
      {"address", 50}, {"contact_name", 10}, {"contact_wechat", 50}, {"introduction", 180}};
  for (const auto& text : nasty) {
    nlohmann::json record = nlohmann::json::object();
    for (const auto& [key, limit] : limits) record[key] = text.substr(0, limit);
    const auto saved = post("/api/store/form", record, token);
    ASSERT_EQ(saved["code"], 0) << text << " " << saved.dump();
    const auto detail = post("/api/store/detail", {}, token)["data"];
    for (const auto& [key, limit] : limits) EXPECT_EQ(detail[key], record[key]) << key;
  }
  // Nothing was dropped: the demo accounts still log in.
  EXPECT_FALSE(login_as_admin().empty());
}

}  // namespace
}  // namespace korva::apitest
