#pragma once
// Helpers of the member API tests: the demo brand's administrator signed in, members and
// catalogue items made through the API, multipart uploads with plain fields, and the
// server's own database read beside it.
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "harness.hpp"
#include "multipart_body.hpp"

namespace korva::apitest {

class MemberApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    admin_ = login_as_admin();
  }

  // A member made through the form; answers its id.
  std::int64_t create_member(const nlohmann::json& record, const std::string& token = {}) {
    const auto answer = post("/api/store/member/form", record, token.empty() ? admin_ : token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].value("id", std::int64_t{0});
  }

  nlohmann::json list(const nlohmann::json& body, const std::string& token = {}) {
    const auto answer = post("/api/store/member/list", body, token.empty() ? admin_ : token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // A product (type 1) or service (type 2) of the caller's current store; answers its id.
  std::int64_t create_item(int type, const std::string& name, const std::string& token = {}) {
    const auto answer =
        post("/api/store/product/form", {{"type", type}, {"name", name}, {"price", 30}},
             token.empty() ? admin_ : token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].value("id", std::int64_t{0});
  }

  // A multipart POST with a `file` part and plain fields.
  HttpResult upload_with(const std::string& path, const std::string& file_name,
                         const std::string& bytes, const std::map<std::string, std::string>& fields,
                         const std::string& token) {
    const auto [body, type] = membertest::multipart_body(file_name, bytes, fields);
    return http().post_raw(path, body, type, token);
  }

  nlohmann::json import(const std::string& bytes, const std::string& token = {}) {
    const auto answer = upload_with("/api/store/member/import", "会员.xlsx", bytes, {},
                                    token.empty() ? admin_ : token);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }

  // The server's own database, read beside it.
  std::unique_ptr<soci::session> database() {
    if (server_.postgres()) {
      // postgresql://USER@HOST:PORT/NAME as libpq keywords.
      const auto& url = server_.db_url();
      const auto at = url.find('@');
      const auto colon = url.find(':', at);
      const auto slash = url.find('/', colon);
      const std::string keywords =
          "user=" + url.substr(13, at - 13) + " host=" + url.substr(at + 1, colon - at - 1) +
          " port=" + url.substr(colon + 1, slash - colon - 1) + " dbname=" + url.substr(slash + 1);
      return std::make_unique<soci::session>(*soci::factory_postgresql(), keywords);
    }
    return std::make_unique<soci::session>(
        *soci::factory_sqlite3(),
        "db=" + (server_.data_dir() / "korva.db").string() + " timeout=10");
  }

  // Rows of `table` (one of the member tables; never outside input).
  long long rows_in(const std::string& table) {
    const auto sql = database();
    long long count = 0;
    *sql << "SELECT COUNT(*) FROM " + table, soci::into(count);
    return count;
  }

  std::string admin_;
};

}  // namespace korva::apitest
