#pragma once
// Members of a brand in the database. Every function takes the brand's scope; a member id
// from a request is always looked up together with it, so another brand's member is "not
// found". Balance and points are not written here: see ledger/member_ledger.hpp.
#include <soci/soci.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::member {

inline constexpr int kGenderUnknown = 0;
inline constexpr int kGenderMale = 1;
inline constexpr int kGenderFemale = 2;

// What the member form (and the import) own.
struct MemberProfile {
  std::string name;
  std::string avatar;
  int gender = kGenderUnknown;
  std::string number;
  std::string mobile;
  std::optional<std::string> birthday;
  std::optional<std::int64_t> grade_id;
  std::string remark;
};

struct MemberRow {
  std::int64_t id = 0;
  std::int64_t brand_id = 0;
  std::int64_t store_id = 0;
  std::int64_t pid = 0;
  MemberProfile profile;
  std::string grade_name;  // when grade_id is set
  std::int64_t balance_cents = 0;
  std::int64_t integral = 0;
  std::int64_t total_recharge_cents = 0;
  std::int64_t total_consume_cents = 0;
  std::int64_t total_consume_times = 0;
  std::optional<std::int64_t> first_consume_at;
  std::optional<std::int64_t> last_consume_at;
  std::string openid;
  std::string unionid;
  std::string bind_token;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  // From the cards the member holds.
  std::int64_t products_count = 0;  // remaining counted uses of valid cards
  std::int64_t card_count = 0;
};

// A live or deleted member of the brand, with card figures as of `now`.
std::optional<MemberRow> find(soci::session& sql, const BrandScope& brand, std::int64_t id,
                              std::int64_t now);

// The live member (not in the recycle bin) holding this mobile / card number, other than `except`.
std::optional<std::int64_t> live_with_mobile(soci::session& sql, const BrandScope& brand,
                                             const std::string& mobile, std::int64_t except = 0);
std::optional<std::int64_t> live_with_number(soci::session& sql, const BrandScope& brand,
                                             const std::string& number, std::int64_t except = 0);

// A new member registered by `store`; answers its id.
std::int64_t insert(soci::session& sql, const StoreScope& store, const MemberProfile& profile,
                    std::int64_t now);

// Inserts members through one prepared statement (the import's many rows). The caller
// adds the members it kept to the brand's count (count_members) before committing.
class MemberInserter {
 public:
  MemberInserter(soci::session& sql, const StoreScope& store, std::int64_t now);
  MemberInserter(const MemberInserter&) = delete;
  MemberInserter& operator=(const MemberInserter&) = delete;
  ~MemberInserter();
  std::int64_t insert(const MemberProfile& profile);

 private:
  struct Bound;
  std::unique_ptr<Bound> bound_;
};
// Replaces the profile of a live member; false when there is none with this id.
bool update(soci::session& sql, const BrandScope& brand, std::int64_t id,
            const MemberProfile& profile, std::int64_t now);
bool set_avatar(soci::session& sql, const BrandScope& brand, std::int64_t id,
                const std::string& url, std::int64_t now);
// Gives a live member the brand's grade (a stored-value card sold with a grade); false when
// the member or the grade is not the brand's.
bool set_grade(soci::session& sql, const BrandScope& brand, std::int64_t id, std::int64_t grade_id,
               std::int64_t now);
// Moves a live member to the recycle bin / a deleted one back; false when there is none.
bool trash(soci::session& sql, const BrandScope& brand, std::int64_t id, std::int64_t now);
bool restore_member(soci::session& sql, const BrandScope& brand, std::int64_t id, std::int64_t now);

// The brand's count of live and deleted members (member_counts), moved in the transaction
// of the change.
void count_members(soci::session& sql, const BrandScope& brand, std::int64_t live_delta,
                   std::int64_t trashed_delta);
std::int64_t live_members(soci::session& sql, const BrandScope& brand);

struct ListQuery {
  bool trashed = false;
  std::string words;                // trimmed; empty for all
  bool match_mobile_prefix = true;  // false: a mobile matches only when typed in full
  std::optional<std::pair<std::int64_t, std::int64_t>> created;  // [first, last] second
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct ListPage {
  std::vector<MemberRow> rows;
  std::int64_t total = 0;
};

ListPage list_members(soci::session& sql, Dialect dialect, const BrandScope& brand,
                      const ListQuery& query, std::int64_t now);

}  // namespace korva::server::member
