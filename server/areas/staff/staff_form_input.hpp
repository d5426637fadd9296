#pragma once
// The staff form as the interface posts it: the whole record. A key left out is its empty
// value, with two exceptions that keep an account usable: a blank password keeps the stored
// one (the detail never sends it), and a missing `status` is 1 (a missing key must not
// disable an account). Ids and administrator flags are never read from it.
#include <optional>
#include <string>
#include <vector>

#include "areas/staff/staff_repo.hpp"
#include "core/fields.hpp"

namespace korva::server::staff {

inline constexpr std::size_t kNameMax = 30;

struct StaffInput {
  StaffFields fields{};
  std::string password{};  // "" none typed
  // The list as sent; nullopt when the key was left out.
  std::optional<std::vector<std::string>> permissions{};
};

// Throws ApiError (400) naming the field whose value breaks its rule.
StaffInput read_staff_form(const Fields& in);

}  // namespace korva::server::staff
