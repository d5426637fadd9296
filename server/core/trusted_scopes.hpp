#pragma once
// Scopes made without a session. Only these may include this header (the test
// server.unit.Scopes.OnlyTrustedPlacesMintScopes reads the sources and fails otherwise):
//  - the command line (cli/), tests and benchmarks, which act with no caller;
//  - registration (areas/auth/accounts.cpp): the brand and store it has just created;
//  - switching stores (areas/store/store_repo.cpp): after reading that the store belongs to
//    the caller's brand.
// A handler never builds a scope from an id in the request: it uses ctx.store() / ctx.brand().
#include <cstdint>

#include "core/scope.hpp"

namespace korva::server {

struct TrustedScopes {
  static BrandScope brand(std::int64_t brand_id) { return BrandScope(brand_id); }
  static StoreScope store(std::int64_t store_id, std::int64_t brand_id) {
    return StoreScope(store_id, brand_id);
  }
};

}  // namespace korva::server
