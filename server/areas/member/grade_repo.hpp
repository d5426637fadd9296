#pragma once
// Member grades of a brand and the items a grade's discount is limited to.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::member {

struct GradeRecord {
  std::int64_t id = 0;
  std::string name;
  bool has_discount = false;
  std::optional<std::int64_t> discount;  // hundredths of 折 when has_discount: 850 = 8.5 折 = 85 %
  bool fast_consume_discount = false;
  bool balance_only = false;
  bool item_limit = false;
  std::string remark;
  std::vector<std::int64_t> product_ids;  // linked items (find_grade only)
  std::int64_t members_count = 0;         // live members (list_grades only)
};

std::vector<GradeRecord> list_grades(soci::session& sql, const BrandScope& brand, bool with_counts);
std::optional<GradeRecord> find_grade(soci::session& sql, const BrandScope& brand, std::int64_t id);
std::optional<std::int64_t> grade_named(soci::session& sql, const BrandScope& brand,
                                        const std::string& name, std::int64_t except = 0);

std::int64_t insert_grade(soci::session& sql, const BrandScope& brand, const GradeRecord& grade,
                          std::int64_t now);
// Replaces the grade and its items; false when the brand has no grade with this id.
bool update_grade(soci::session& sql, const BrandScope& brand, const GradeRecord& grade,
                  std::int64_t now);

// Live members in the grade.
std::int64_t grade_members(soci::session& sql, const BrandScope& brand, std::int64_t id);
// Deletes the grade; members in the recycle bin lose it. Call only when no live member has it.
void delete_grade(soci::session& sql, const BrandScope& brand, std::int64_t id);

}  // namespace korva::server::member
