#pragma once
// Tenancy. A brand owns stores; store-owned rows (products, stock, orders, settings) are
// read and written through a StoreScope, brand-shared rows (members, grades, points)
// through a BrandScope. Data-layer functions take a scope instead of raw ids, and nothing a
// request carries can make one: handlers get theirs from the verified session (ctx.store(),
// ctx.brand()); code without a session uses TrustedScopes (core/trusted_scopes.hpp), which
// only the command line, tests, benchmarks and the two places that establish a tenant
// themselves may name (a source check enforces it).
#include <cstdint>

namespace korva::server {

class Caller;
struct TrustedScopes;

class BrandScope {
 public:
  [[nodiscard]] std::int64_t brand_id() const { return brand_id_; }

 private:
  explicit BrandScope(std::int64_t brand_id) : brand_id_(brand_id) {}
  friend class Caller;
  friend class StoreScope;
  friend struct TrustedScopes;
  std::int64_t brand_id_;
};

class StoreScope {
 public:
  [[nodiscard]] std::int64_t store_id() const { return store_id_; }
  [[nodiscard]] std::int64_t brand_id() const { return brand_id_; }
  // Every store belongs to one brand: store-scoped work may read the brand's shared rows.
  [[nodiscard]] BrandScope brand() const { return BrandScope(brand_id_); }

 private:
  StoreScope(std::int64_t store_id, std::int64_t brand_id)
      : store_id_(store_id), brand_id_(brand_id) {}
  friend class Caller;
  friend struct TrustedScopes;
  std::int64_t store_id_;
  std::int64_t brand_id_;
};

}  // namespace korva::server
