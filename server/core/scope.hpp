#pragma once
// Tenancy. A brand owns stores; store-owned rows (products, stock, orders, settings) are
// read and written through a StoreScope, brand-shared rows (members, grades, points)
// through a BrandScope. Data-layer functions take a scope instead of raw ids, and only a
// verified session can issue one, so a handler cannot point a query at another store by
// passing an id from the request body.
#include <cstdint>

namespace korva::server {

class Caller;

class BrandScope {
 public:
  [[nodiscard]] std::int64_t brand_id() const { return brand_id_; }

  // For the command-line tools and tests, which act without a session.
  static BrandScope trusted(std::int64_t brand_id) { return BrandScope(brand_id); }

 private:
  explicit BrandScope(std::int64_t brand_id) : brand_id_(brand_id) {}
  friend class Caller;
  friend class StoreScope;
  std::int64_t brand_id_;
};

class StoreScope {
 public:
  [[nodiscard]] std::int64_t store_id() const { return store_id_; }
  [[nodiscard]] std::int64_t brand_id() const { return brand_id_; }
  // Every store belongs to one brand: store-scoped work may read the brand's shared rows.
  [[nodiscard]] BrandScope brand() const { return BrandScope(brand_id_); }

  static StoreScope trusted(std::int64_t store_id, std::int64_t brand_id) {
    return StoreScope(store_id, brand_id);
  }

 private:
  StoreScope(std::int64_t store_id, std::int64_t brand_id)
      : store_id_(store_id), brand_id_(brand_id) {}
  friend class Caller;
  std::int64_t store_id_;
  std::int64_t brand_id_;
};

}  // namespace korva::server
