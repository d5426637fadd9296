#pragma once
// The route table: each endpoint declares, next to its path, who may call it (access and
// permission keys) and how its input arrives. The dispatcher enforces the declaration
// before the handler runs; handlers never re-check it.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/request.hpp"

namespace korva::server {

class Ctx;

enum class Access {
  kPublic,  // no session needed (login, captcha, …); ctx.optional_caller() may still find one
  kStore,   // a session; the handler works on the caller's current store (and its brand)
  kBrand,   // a session; the handler works on brand-wide rows only
};

// A record id a route reads from its input and looks up with the caller's scope: another
// tenant's id answers "…不存在". server/tests/unit/cross_tenant_test.cpp aims every declared id
// of every route at another brand's record (and, for store-owned tables, at another store's of
// the same brand) and checks that nothing changed.
struct RecordId {
  std::string key;        // the input key ("id", "member_id"), or a JSON pointer into `with`
                          // ("/products/0/product_id") for an id inside a list
  std::string table;      // the table the record lives in: "products"
  nlohmann::json with{};  // the rest of a call that reaches the look-up (a form's required
                          // fields); the id goes in at `key`
};

// Returns the envelope's `data`; signals failures by throwing ApiError.
using Handler = std::function<nlohmann::json(Ctx&)>;

struct Route {
  Method method = Method::kPost;
  std::string path{};
  Access access = Access::kStore;
  std::vector<std::string> keys{};  // the caller needs any one of them; empty: any signed-in caller
  bool brand_admin = false;         // only brand administrators
  bool multipart = false;           // multipart/form-data upload instead of a JSON body
  bool file = false;                // answers a file (Ctx::send_file) instead of the envelope; its
                                    // failures keep the envelope but carry the code as HTTP status
  bool idempotent = false;          // safe to run again when the database was busy or deadlocked:
                                    // no effect outside its rolled-back transaction (no text
                                    // message sent, no file stored)
  std::vector<RecordId> ids{};      // record ids it takes (see RecordId)
  Handler handler{};
};

class RouteTable {
 public:
  // Throws std::logic_error for a duplicate route or a key missing from the catalogue.
  void add(Route route);

  enum class Match { kFound, kWrongMethod, kNoPath };
  [[nodiscard]] const Route* find(Method method, std::string_view path, Match& match) const;
  [[nodiscard]] const std::vector<Route>& all() const { return routes_; }

 private:
  std::vector<Route> routes_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_path_;
};

}  // namespace korva::server
