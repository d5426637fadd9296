/*
 * Reads and writes member grades and their item links with soci, each query limited to one brand.
 * Reads go through Query with the shared column list and grade_from_row. Writes bind values into
 * raw statements, then rewrite the member_grade_items links through write_items. list_grades can
 * add live member counts and find_grade adds the linked product ids. delete_grade relies on the
 * caller having seen grade_members return 0.
 */
#include "areas/member/grade_repo.hpp"

#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::member {
namespace {

// The column order is fixed: grade_from_row reads these by index 0 to 7.
constexpr const char* kColumns =
    "SELECT g.id, g.name, g.has_discount, g.discount, g.fast_consume_discount, g.balance_only, "
    "g.item_limit, "
    "g.remark";

GradeRecord grade_from_row(const soci::row& raw) {
  const RowReader r(raw);
  GradeRecord grade;
  grade.id = r.integer(0);
  grade.name = r.text(1);
  grade.has_discount = r.flag(2);
  grade.discount = r.optional_integer(3);
  grade.fast_consume_discount = r.flag(4);
  grade.balance_only = r.flag(5);
  grade.item_limit = r.flag(6);
  grade.remark = r.text(7);
  return grade;
}

// Rewrites the links from scratch. Every row of the grade is deleted first, so a grade with
// item_limit off ends with no links, and ids from an earlier save cannot survive.
void write_items(soci::session& sql, const GradeRecord& grade) {
  const long long id = grade.id;
  sql << "DELETE FROM member_grade_items WHERE grade_id = :g", soci::use(id);
  if (!grade.item_limit) return;
  for (const auto product : grade.product_ids) {
    const long long product_id = product;
    sql << "INSERT INTO member_grade_items (grade_id, product_id) VALUES (:g, :p)", soci::use(id),
        soci::use(product_id);
  }
}

}  // namespace

std::vector<GradeRecord> list_grades(soci::session& sql, const BrandScope& brand,
                                     bool with_counts) {
  Query q(kColumns);
  q.from("member_grades g", brand).sql(" ORDER BY g.id");
  std::vector<GradeRecord> grades;
  for (const auto& raw : q.rows(sql)) grades.push_back(grade_from_row(raw));
  // A second, grouped query counts live members per grade. Grades absent from its result keep
  // members_count 0, and the query is skipped when there are no grades.
  if (with_counts && !grades.empty()) {
    Query counts("SELECT grade_id, COUNT(*)");
    counts.from("members", brand).where("grade_id IS NOT NULL").where("deleted_at IS NULL");
    counts.sql(" GROUP BY grade_id");
    for (const auto& raw : counts.rows(sql)) {
      const RowReader r(raw);
      // Each count row is matched to its grade by a linear scan.
      for (auto& grade : grades) {
        if (grade.id == r.integer(0)) grade.members_count = r.integer(1);
      }
    }
  }
  return grades;
}

std::optional<GradeRecord> find_grade(soci::session& sql, const BrandScope& brand,
                                      std::int64_t id) {
  Query q(kColumns);
  q.from("member_grades g", brand).where("g.id = ").value(id);
  std::optional<GradeRecord> grade;
  // Keeps the last row read; with no row the optional stays empty and the item query never runs.
  for (const auto& raw : q.rows(sql)) grade = grade_from_row(raw);
  if (!grade) return std::nullopt;
  // The grade was found in the brand: its items are the brand's.
  Query items("SELECT product_id");
  items.from_unscoped("member_grade_items").where("grade_id = ").value(id);
  // Sorted, so product_ids comes back in ascending order.
  items.sql(" ORDER BY product_id");
  for (const auto& raw : items.rows(sql)) grade->product_ids.push_back(RowReader(raw).integer(0));
  return grade;
}

std::optional<std::int64_t> grade_named(soci::session& sql, const BrandScope& brand,
                                        const std::string& name, std::int64_t except) {
  Query q("SELECT id");
  q.from("member_grades", brand).where("name = ").value(name).where("id <> ").value(except);
  // Answers the first matching id; `except` leaves out the grade being edited.
  for (const auto& raw : q.rows(sql)) return RowReader(raw).integer(0);
  return std::nullopt;
}

std::int64_t insert_grade(soci::session& sql, const BrandScope& brand, const GradeRecord& grade,
                          std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const int has_discount = grade.has_discount ? 1 : 0;
  // The indicator sends NULL when the discount is empty; value_or(0) only gives the bound variable
  // a value.
  soci::indicator discount_ind = grade.discount ? soci::i_ok : soci::i_null;
  const long long discount = grade.discount.value_or(0);
  const int fast = grade.fast_consume_discount ? 1 : 0;
  const int balance_only = grade.balance_only ? 1 : 0;
  const int item_limit = grade.item_limit ? 1 : 0;
  const long long at = now;
  long long id = 0;
  sql << "INSERT INTO member_grades (brand_id, name, has_discount, discount, "
         "fast_consume_discount, balance_only, "
         "item_limit, remark, created_at, updated_at) VALUES (:b, :n, :h, :d, :f, :o, :l, :r, :c, "
         ":u) RETURNING id",
      soci::use(brand_id), soci::use(grade.name), soci::use(has_discount),
      soci::use(discount, discount_ind), soci::use(fast), soci::use(balance_only),
      soci::use(item_limit), soci::use(grade.remark), soci::use(at), soci::use(at), soci::into(id);
  // A copy carries the new id, since write_items keys the links by grade.id and `grade` is const.
  GradeRecord stored = grade;
  stored.id = id;
  write_items(sql, stored);
  return id;
}

bool update_grade(soci::session& sql, const BrandScope& brand, const GradeRecord& grade,
                  std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const long long id = grade.id;
  const int has_discount = grade.has_discount ? 1 : 0;
  soci::indicator discount_ind = grade.discount ? soci::i_ok : soci::i_null;
  const long long discount = grade.discount.value_or(0);
  const int fast = grade.fast_consume_discount ? 1 : 0;
  const int balance_only = grade.balance_only ? 1 : 0;
  const int item_limit = grade.item_limit ? 1 : 0;
  const long long at = now;
  // A statement object is used so that get_affected_rows can be read after it runs.
  soci::statement statement =
      (sql.prepare << "UPDATE member_grades SET name = :n, has_discount = :h, discount = :d, "
                      "fast_consume_discount = :f, balance_only = :o, item_limit = :l, remark = "
                      ":r, updated_at = :u "
                      "WHERE id = :id AND brand_id = :b",
       soci::use(grade.name), soci::use(has_discount), soci::use(discount, discount_ind),
       soci::use(fast), soci::use(balance_only), soci::use(item_limit), soci::use(grade.remark),
       soci::use(at), soci::use(id), soci::use(brand_id));
  statement.execute(true);
  // Zero rows means there is no grade with this id in this brand, and the links are then left
  // untouched.
  if (statement.get_affected_rows() == 0) return false;
  write_items(sql, grade);
  return true;
}

std::int64_t grade_members(soci::session& sql, const BrandScope& brand, std::int64_t id) {
  Query q("SELECT COUNT(*)");
  // Members with deleted_at set are not counted.
  q.from("members", brand).where("grade_id = ").value(id).where("deleted_at IS NULL");
  return q.integer(sql);
}

void delete_grade(soci::session& sql, const BrandScope& brand, std::int64_t id) {
  const long long brand_id = brand.brand_id();
  const long long grade_id = id;
  // Members in the recycle bin are detached first, then the links, then the grade. Live members
  // are not touched here, which is why the caller must check grade_members first.
  sql << "UPDATE members SET grade_id = NULL WHERE grade_id = :g AND brand_id = :b AND deleted_at "
         "IS NOT NULL",
      soci::use(grade_id), soci::use(brand_id);
  sql << "DELETE FROM member_grade_items WHERE grade_id = :g", soci::use(grade_id);
  sql << "DELETE FROM member_grades WHERE id = :g AND brand_id = :b", soci::use(grade_id),
      soci::use(brand_id);
}

}  // namespace korva::server::member
