#pragma once
// The signed-in account behind a request, as its session resolved it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope.hpp"

namespace korva::server {

struct CallerData {
  std::int64_t session_id = 0;
  std::int64_t account_id = 0;
  std::int64_t store_id = 0;       // the current store of the session
  std::int64_t home_store_id = 0;  // the store the account belongs to
  std::int64_t brand_id = 0;
  std::string mobile;
  std::string timezone = "Asia/Shanghai";  // of the current store
  bool is_admin = false;
  bool is_brand_admin = false;
  std::vector<std::string> permissions;  // "*" grants every key
};

class Caller {
 public:
  explicit Caller(CallerData data) : data_(std::move(data)) {}

  [[nodiscard]] const CallerData& data() const { return data_; }
  [[nodiscard]] std::int64_t account_id() const { return data_.account_id; }
  [[nodiscard]] std::int64_t session_id() const { return data_.session_id; }
  [[nodiscard]] bool is_admin() const { return data_.is_admin; }
  [[nodiscard]] bool is_brand_admin() const { return data_.is_brand_admin; }
  [[nodiscard]] const std::string& timezone() const { return data_.timezone; }
  // Role compared with the interface's route roles: "admin" for store administrators.
  [[nodiscard]] std::string role() const { return data_.is_admin ? "admin" : "staff"; }

  [[nodiscard]] bool holds(std::string_view key) const {
    return std::any_of(data_.permissions.begin(), data_.permissions.end(),
                       [&](const std::string& held) { return held == "*" || held == key; });
  }

  [[nodiscard]] StoreScope store() const { return {data_.store_id, data_.brand_id}; }
  [[nodiscard]] BrandScope brand() const { return BrandScope(data_.brand_id); }

 private:
  CallerData data_;
};

}  // namespace korva::server
