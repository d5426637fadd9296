// Every record id a route declares (Route::ids) aimed at another tenant's record: a caller of
// another brand, and for store-owned tables a caller in another store of the same brand,
// gets "…不存在" and changes nothing. Routes join by declaring their ids; this file only
// gives the victim one record of each table.
#include <soci/soci.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/session_store.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

// Tables whose rows a refused request may still write: sessions and sign-in bookkeeping.
const std::set<std::string> kBookkeeping{"sessions", "login_failures", "captchas", "verify_codes",
                                         "schema_migrations"};
// Store-owned tables that also name the store's brand.
const std::set<std::string> kStoreOwnedNamingBrand{"orders"};

class CrossTenantTest : public HandlerFixture {
 protected:
  // One record of each table a route declares, made through the routes as its owner would.
  void seed_victim(const std::string& token) {
    const auto id_of = [&](const std::string& path, const nlohmann::json& body) {
      const auto answer = post(path, body, token);
      EXPECT_EQ(code_of(answer), 0) << path << " " << answer.dump();
      return answer["data"].is_object() ? answer["data"].value("id", std::int64_t{0}) : 0;
    };
    id_of("/api/store/product/unit/form", {{"name", "瓶"}});
    const auto category = id_of("/api/store/product/category/form", {{"name", "洗护"}});
    const auto soap = id_of("/api/store/product/form",
                            {{"type", 1}, {"name", "香皂"}, {"category_id", category}});
    const auto grade = id_of("/api/store/member/grade/form", {{"name", "金卡"}});
    id_of("/api/store/member/form",
          {{"name", "张三"}, {"mobile", "13800000001"}, {"grade_id", grade}});
    id_of("/api/store/card/form", {{"type", 1},
                                   {"name", "十次卡"},
                                   {"price", "100"},
                                   {"products", {{{"product_id", soap}, {"number", 10}}}},
                                   {"valid_type", 1}});
    id_of("/api/store/marketing/coupon/save", {{"name", "满减券"}, {"type", 2}, {"value", 5}});
    const auto job = id_of("/api/store/job/form", {{"name", "收银"}});
    id_of("/api/store/staff/form", {{"name", "李四"}, {"mobile", "13700000009"}, {"job_id", job}});
    const auto inbound =
        post("/api/store/stock/inbound",
             {{"sub_type", "purchase"},
              {"products", {{{"product_id", soap}, {"quantity", 5}, {"price", "2"}}}}},
             token);
    EXPECT_EQ(code_of(inbound), 0) << inbound.dump();
    const auto sale = post("/api/store/deal/fastConsume",
                           {{"member", {{"name", "散客"}, {"mobile", "-"}}},
                            {"name", "快捷收款"},
                            {"price", "10"},
                            {"original_price", "10"},
                            {"staffs", nlohmann::json::array()},
                            {"payment", {{"id", 1}, {"name", "现金"}}},
                            {"submit", true},
                            {"use_integral", 0},
                            {"coupon_id", 0},
                            {"images", nlohmann::json::array()},
                            {"remark", ""}},
                           token);
    EXPECT_EQ(code_of(sale), 0) << sale.dump();
  }

  std::vector<std::string> columns(soci::session& sql, const std::string& table) {
    std::vector<std::string> out;
    soci::rowset<std::string> names =
        (sql.prepare << "SELECT name FROM pragma_table_info(:t) ORDER BY cid", soci::use(table));
    for (const auto& name : names) out.push_back(name);
    return out;
  }

  bool has_column(soci::session& sql, const std::string& table, const std::string& column) {
    const auto all = columns(sql, table);
    return std::find(all.begin(), all.end(), column) != all.end();
  }

  // Every row of every table but the bookkeeping ones, as text.
  std::map<std::string, std::vector<std::string>> snapshot() {
    soci::session sql(db_->pool());
    std::vector<std::string> tables;
    soci::rowset<std::string> names =
        (sql.prepare << "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name");
    for (const auto& name : names) {
      if (!kBookkeeping.contains(name)) tables.push_back(name);
    }
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& table : tables) {
      std::string row_text;
      for (const auto& column : columns(sql, table)) {
        if (!row_text.empty()) row_text += " || ',' || ";
        row_text += "quote(\"" + column + "\")";
      }
      soci::rowset<std::string> rows =
          (sql.prepare << "SELECT " + row_text + " FROM \"" + table + "\"");
      auto& kept = out[table];
      for (const auto& row : rows) kept.push_back(row);
      std::sort(kept.begin(), kept.end());
    }
    return out;
  }

  // The newest live row of `table` owned by the victim, and whether the table is store-owned
  // (brand-shared rows are rightly seen by the brand's other stores).
  struct Target {
    std::int64_t id = 0;
    bool store_owned = false;
  };
  Target target(const std::string& table, const Seeded& victim) {
    soci::session sql(db_->pool());
    Target out;
    out.store_owned = kStoreOwnedNamingBrand.contains(table) || !has_column(sql, table, "brand_id");
    const std::string owner = out.store_owned ? "store_id" : "brand_id";
    std::string query =
        "SELECT COALESCE(MAX(id), 0) FROM \"" + table + "\" WHERE " + owner + " = :o";
    if (has_column(sql, table, "deleted_at")) query += " AND deleted_at IS NULL";
    long long id = 0;
    const long long tenant = out.store_owned ? victim.store_id : victim.brand_id;
    sql << query, soci::use(tenant), soci::into(id);
    out.id = id;
    return out;
  }

  nlohmann::json call_route(const Route& route, const nlohmann::json& body,
                            const std::string& token) {
    if (route.method == Method::kGet) {
      // File routes answer a failure with its code as the HTTP status: read the envelope.
      Request request;
      request.method = Method::kGet;
      request.path = route.path;
      for (const auto& [key, value] : body.items())
        request.query[key] = value.is_string() ? value.get<std::string>() : value.dump();
      request.bearer = token;
      request.client_address = "127.0.0.1";
      return nlohmann::json::parse(dispatcher_->handle(request).body);
    }
    if (!route.multipart) return post(route.path, body, token);
    std::string multipart;
    const std::string boundary = "korva-boundary";
    for (const auto& [key, value] : body.items()) {
      multipart += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key +
                   "\"\r\n\r\n" + (value.is_string() ? value.get<std::string>() : value.dump()) +
                   "\r\n";
    }
    multipart += "--" + boundary + "--\r\n";
    return call(Method::kPost, route.path, multipart, token,
                "multipart/form-data; boundary=" + boundary);
  }
};

TEST_F(CrossTenantTest, EveryDeclaredIdOfAnotherTenantIsNotFoundAndChangesNothing) {
  const auto victim = seed_brand("甲店", "13900000001");
  seed_victim(victim.token);
  // Callers with every right: the administrator of another brand, and the victim's own
  // administrator working in another store of its brand.
  const auto stranger = seed_brand("乙店", "13900000002");
  const auto branch = add_store(victim.brand_id, "甲店分店");
  std::string sibling;
  {
    soci::session sql(db_->pool());
    sibling =
        create_session(sql, victim.account_id, branch, now_, settings_.session_ttl.count()).token;
  }

  std::size_t aimed = 0;
  std::set<std::string> tables;
  for (const auto& route : routes_->all()) {
    for (const auto& id : route.ids) {
      const auto record = target(id.table, victim);
      ASSERT_GT(record.id, 0) << route.path << " takes an id of " << id.table
                              << ": give the victim one in seed_victim()";
      tables.insert(id.table);
      auto body = id.with.is_null() ? nlohmann::json::object() : id.with;
      if (id.key.starts_with('/')) {
        body[nlohmann::json::json_pointer(id.key)] = record.id;
      } else {
        body[id.key] = record.id;
      }
      std::vector<std::pair<const char*, std::string>> callers{{"another brand", stranger.token}};
      if (record.store_owned) callers.emplace_back("another store", sibling);
      for (const auto& [who, token] : callers) {
        const auto before = snapshot();
        const auto answer = call_route(route, body, token);
        EXPECT_EQ(code_of(answer), 404)
            << route.path << " " << body.dump() << " by " << who << ": " << answer.dump();
        EXPECT_NE(answer.value("msg", "").find("不存在"), std::string::npos)
            << route.path << " by " << who << ": " << answer.dump();
        EXPECT_TRUE(before == snapshot())
            << route.path << " " << body.dump() << " by " << who << " changed the database";
        ++aimed;
      }
    }
  }
  // The routes of the catalogue, members, cards, staff, orders, stock and stores declare their
  // ids.
  for (const auto* table :
       {"products", "product_categories", "product_units", "members", "member_grades", "cards",
        "accounts", "jobs", "stores", "orders", "stock_documents"}) {
    EXPECT_TRUE(tables.contains(table)) << "no route declares an id of " << table;
  }
  EXPECT_GT(aimed, 0u);
}

}  // namespace
}  // namespace korva::server::testing
