/*
 * Stores and reads the coupons members hold. This covers issuing definitions to members, listing
 * records, finding usable coupons, redeeming and returning them, statistics, and the store's
 * coupon on/off switch. Rows are read through kRecordColumns and held_from, which derives the
 * shown status from the stored one and the current time; attach_items then fills the chosen
 * products. issue expects the coupon as read in the same write transaction and ends with a
 * conditional bump of issued_count that throws busy when the total would be passed. redeem and
 * give_back are the two state changes on a held coupon, each limited by conditions in its UPDATE.
 */
#include "areas/coupon/held_coupon_repo.hpp"

#include <algorithm>
#include <map>

#include "areas/coupon/coupon_text.hpp"
#include "areas/store/store_settings.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::coupon {
namespace {

// The setting key read by coupons_enabled and written by set_coupons_enabled.
constexpr const char* kSwitch = "coupon_enabled";

// Positional, like kColumns: held_from reads index 4 as whether the member is live and indices 13
// onward as the coupon's fields. The LEFT JOIN keeps records whose member row is gone.
constexpr const char* kRecordColumns =
    "SELECT h.id, h.member_id, m.name, m.mobile, CASE WHEN m.deleted_at IS NULL THEN 1 ELSE 0 "
    "END, h.status, h.source, h.discount_cents, h.received_at, h.used_at, h.valid_from, "
    "h.expire_at, h.order_id, c.id, c.name, c.type, c.value, c.min_amount_cents, "
    "c.max_discount_cents, c.scope_type, c.valid_type, c.valid_days, c.start_at, c.end_at";

HeldRow held_from(const soci::row& raw, std::int64_t now) {
  const RowReader r(raw);
  HeldRow row;
  row.id = r.integer(0);
  row.member_id = r.integer(1);
  // For a deleted member, the name and mobile stay empty.
  row.member_live = r.integer(4) == 1;
  if (row.member_live) {
    row.member_name = r.text(2);
    row.member_mobile = r.text(3);
  }
  const auto stored = static_cast<int>(r.integer(5));
  row.source = static_cast<int>(r.integer(6));
  row.discount_cents = r.integer(7);
  row.received_at = r.integer(8);
  row.used_at = r.optional_integer(9);
  row.valid_from = r.integer(10);
  row.expire_at = r.integer(11);
  row.order_id = r.optional_integer(12);
  // The stored status is 0 or 1, and 2 is derived here. An unused coupon counts as expired only
  // once expire_at is before now, so the expire_at second itself is still usable, as in redeem.
  row.status = stored == 1 ? 1 : (row.expire_at < now ? 2 : 0);
  auto& c = row.coupon;
  c.id = r.integer(13);
  c.fields.name = r.text(14);
  c.fields.type = static_cast<int>(r.integer(15));
  c.fields.value = r.integer(16);
  c.fields.min_amount_cents = r.integer(17);
  c.fields.max_discount_cents = r.integer(18);
  c.fields.scope_type = static_cast<int>(r.integer(19));
  c.fields.valid_type = static_cast<int>(r.integer(20));
  c.fields.valid_days = r.integer(21);
  c.fields.start_at = r.optional_integer(22);
  c.fields.end_at = r.optional_integer(23);
  return row;
}

void attach_items(soci::session& sql, std::vector<HeldRow>& rows) {
  std::vector<std::int64_t> ids;
  for (const auto& row : rows) {
    if (row.coupon.fields.scope_type == kChosenItems) ids.push_back(row.coupon.id);
  }
  // Many records share one coupon, so the ids are deduplicated before the IN query. Each list is
  // copied rather than moved, because several rows can take the same one.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const auto items = coupon_items(sql, ids);
  for (auto& row : rows) {
    if (const auto it = items.find(row.coupon.id); it != items.end()) {
      row.coupon.fields.product_ids = it->second;
    }
  }
}

// The record list's FROM and WHERE: a coupon of the store, or a member of the brand.
void add_from(Query& q, const StoreScope& store, const RecordFilter& filter, std::int64_t now) {
  // With a member filter, records come from the whole brand, so the member's coupons from other
  // stores appear too. Without it, only this store's records are listed.
  if (filter.member_id) {
    q.from("member_coupons h", store.brand());
  } else {
    q.from("member_coupons h", store);
  }
  q.join("JOIN coupons c ON c.id = h.coupon_id LEFT JOIN members m ON m.id = h.member_id");
  if (filter.coupon_id) q.where("h.coupon_id = ").value(*filter.coupon_id);
  if (filter.member_id) q.where("h.member_id = ").value(*filter.member_id);
  // The status filter mirrors held_from: 1 is used, 2 is unused and past expire_at, and any other
  // value is unused and not yet expired.
  if (filter.status) {
    switch (*filter.status) {
      case 1:
        q.where("h.status = 1");
        break;
      case 2:
        q.where("h.status = 0").where("h.expire_at < ").value(now);
        break;
      default:
        q.where("h.status = 0").where("h.expire_at >= ").value(now);
        break;
    }
  }
}

}  // namespace

// Keeps the ids of members of the brand that are not deleted, sorted ascending; unknown and
// deleted ids drop out.
std::vector<std::int64_t> live_members(soci::session& sql, const BrandScope& brand,
                                       const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> out;
  if (ids.empty()) return out;
  Query q("SELECT m.id");
  q.from("members m", brand).where("m.deleted_at IS NULL").where("m.id IN (").values(ids).sql(")");
  for (const auto& raw : q.rows(sql)) out.push_back(RowReader(raw).integer(0));
  std::sort(out.begin(), out.end());
  return out;
}

// Returns every live member of the brand, in id order.
std::vector<std::int64_t> all_live_members(soci::session& sql, const BrandScope& brand) {
  std::vector<std::int64_t> out;
  Query q("SELECT m.id");
  q.from("members m", brand).where("m.deleted_at IS NULL").sql(" ORDER BY m.id");
  for (const auto& raw : q.rows(sql)) out.push_back(RowReader(raw).integer(0));
  return out;
}

IssueResult issue(WriteTx& tx, const StoreScope& store, const CouponRow& coupon,
                  const std::vector<std::int64_t>& members, std::int64_t count, int source,
                  std::int64_t now, const std::string& timezone) {
  IssueResult out;
  const auto& f = coupon.fields;
  std::optional<std::int64_t> remaining;
  // remaining stays unset when the total is unlimited. Otherwise it holds what is left of the
  // total, floored at 0.
  if (f.total_count > 0) remaining = std::max<std::int64_t>(0, f.total_count - coupon.issued_count);

  // How many of this coupon each member already holds in this store, whatever the status. Members
  // absent from the map count as 0 through operator[].
  std::map<std::int64_t, std::int64_t> held;
  {
    Query q("SELECT h.member_id, COUNT(*)");
    q.from("member_coupons h", store).where("h.coupon_id = ").value(coupon.id);
    q.sql(" GROUP BY h.member_id");
    for (const auto& raw : q.rows(tx.sql())) {
      const RowReader r(raw);
      held[r.integer(0)] = r.integer(1);
    }
  }

  // Every coupon issued in one call gets the same window.
  const auto validity = validity_at(f, now, timezone);
  const long long brand_id = store.brand_id();
  const long long store_id = store.store_id();
  const long long coupon_id = coupon.id;
  long long member_id = 0;
  const int source_value = source;
  const long long from = validity.from;
  const long long until = validity.until;
  const long long at = now;
  // member_id is bound by reference and set before each run of the prepared insert. Each new row
  // starts with status 0.
  soci::statement insert =
      (tx.sql().prepare << "INSERT INTO member_coupons (brand_id, store_id, coupon_id, "
                           "member_id, source, status, valid_from, expire_at, received_at) "
                           "VALUES (:brand, :store, :coupon, :member, :source, 0, :from, "
                           ":until, :at)",
       soci::use(brand_id, "brand"), soci::use(store_id, "store"), soci::use(coupon_id, "coupon"),
       soci::use(member_id, "member"), soci::use(source_value, "source"), soci::use(from, "from"),
       soci::use(until, "until"), soci::use(at, "at"));
  for (const auto member : members) {
    // A member gets up to `count`, minus whatever would push them past per_limit. With per_limit
    // 3, 2 held and count 2, can is 1.
    auto can = std::min(count, f.per_limit - held[member]);
    // Members already at or over the limit are counted as skipped, before the total is considered.
    if (can <= 0) {
      ++out.skipped;
      continue;
    }
    if (remaining) {
      // Once the total is used up, the remaining members are counted as left_out, and a member can
      // get fewer than `can` when remaining runs short. Example: a total of 10 with 8 issued and
      // one coupon each for three members sends two and leaves one out.
      if (*remaining == 0) {
        ++out.left_out;
        continue;
      }
      can = std::min(can, *remaining);
      *remaining -= can;
    }
    member_id = member;
    for (std::int64_t i = 0; i < can; ++i) insert.execute(true);
    out.sent += can;
  }
  // When nothing was inserted, issued_count is left alone.
  if (out.sent == 0) return out;
  // Conditional: the total can never be passed, whatever issues at the same moment.
  Query bump("UPDATE coupons SET issued_count = issued_count + ");
  bump.value(out.sent).sql(" WHERE id = ").value(coupon.id).sql(" AND store_id = ");
  bump.value(store.store_id()).sql(" AND (total_count = 0 OR issued_count + ");
  bump.value(out.sent).sql(" <= total_count)");
  // Zero rows changed means the bump would pass total_count, and busy is thrown.
  if (bump.execute(tx.sql()) == 0) throw busy();
  return out;
}

RecordPage list_records(soci::session& sql, const StoreScope& store, const RecordFilter& filter,
                        std::int64_t now) {
  RecordPage page;
  Query count("SELECT COUNT(*)");
  add_from(count, store, filter, now);
  page.total = count.integer(sql);
  // The same early return as list_coupons when the page starts past the total.
  if (page.total <= (filter.page - 1) * filter.page_size) return page;
  Query q(kRecordColumns);
  add_from(q, store, filter, now);
  // Newest records come first.
  q.sql(" ORDER BY h.id DESC").page(filter.page, filter.page_size);
  for (const auto& raw : q.rows(sql)) page.rows.push_back(held_from(raw, now));
  attach_items(sql, page.rows);
  return page;
}

// Finds the coupons the member can use now at this store: unused, valid_from reached and expire_at
// not passed. They are ordered by soonest expiry, then by id.
std::vector<HeldRow> usable_coupons(soci::session& sql, const StoreScope& store,
                                    std::int64_t member_id, std::int64_t now) {
  std::vector<HeldRow> out;
  Query q(kRecordColumns);
  q.from("member_coupons h", store)
      .join("JOIN coupons c ON c.id = h.coupon_id LEFT JOIN members m ON m.id = h.member_id");
  q.where("h.member_id = ").value(member_id).where("h.status = 0");
  q.where("h.valid_from <= ").value(now).where("h.expire_at >= ").value(now);
  q.sql(" ORDER BY h.expire_at, h.id");
  for (const auto& raw : q.rows(sql)) out.push_back(held_from(raw, now));
  attach_items(sql, out);
  return out;
}

bool redeem(WriteTx& tx, const StoreScope& store, std::int64_t member_id, std::int64_t held_id,
            std::int64_t order_id, std::int64_t discount_cents, std::int64_t now) {
  // All conditions sit in one UPDATE: the record must be this store's and this member's, unused,
  // and inside its window at `now`. It returns true only when exactly that one row changed, so a
  // second redeem of the same coupon returns false.
  Query q("UPDATE member_coupons SET status = 1, order_id = ");
  q.value(order_id).sql(", discount_cents = ").value(discount_cents).sql(", used_at = ").value(now);
  q.sql(" WHERE id = ").value(held_id).sql(" AND store_id = ").value(store.store_id());
  q.sql(" AND member_id = ").value(member_id).sql(" AND status = 0 AND valid_from <= ").value(now);
  q.sql(" AND expire_at >= ").value(now);
  return q.execute(tx.sql()) == 1;
}

void give_back(WriteTx& tx, const StoreScope& store, std::int64_t order_id) {
  // Returns every used coupon of the order in this store to unused and clears what redeem wrote;
  // an order with none changes nothing. Expiry is not checked, so held_from may then show a
  // returned coupon as expired.
  Query q(
      "UPDATE member_coupons SET status = 0, order_id = NULL, discount_cents = 0, "
      "used_at = NULL WHERE order_id = ");
  q.value(order_id).sql(" AND store_id = ").value(store.store_id()).sql(" AND status = 1");
  q.execute(tx.sql());
}

CouponStats coupon_stats(soci::session& sql, const StoreScope& store, std::int64_t now,
                         const std::string& timezone) {
  CouponStats out;
  {
    // Counts all definitions and the ones with status 1.
    Query q("SELECT COUNT(*), COALESCE(SUM(CASE WHEN c.status = 1 THEN 1 ELSE 0 END), 0)");
    q.from("coupons c", store);
    const auto v = q.integers(sql, 2);
    out.coupon_count = v[0];
    out.online_count = v[1];
  }
  {
    // Counts all held records of the store, the used ones, the distinct members holding any, and
    // the discount given by the used ones.
    Query q(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN h.status = 1 THEN 1 ELSE 0 END), 0), "
        "COUNT(DISTINCT h.member_id), "
        "COALESCE(SUM(CASE WHEN h.status = 1 THEN h.discount_cents ELSE 0 END), 0)");
    q.from("member_coupons h", store);
    const auto v = q.integers(sql, 4);
    out.issued_count = v[0];
    out.used_count = v[1];
    out.member_count = v[2];
    out.discount_cents = v[3];
  }
  // Covers seven local days, from six days back to today, oldest first. A day whose span cannot be
  // found is skipped, so the trend can hold fewer entries.
  for (int back = 6; back >= 0; --back) {
    const auto date = format_local_date(now - std::int64_t{back} * 86'400, timezone);
    const auto span = local_day_span(date, date, timezone);
    if (!span) continue;
    // Within the day's span, inclusive at both ends, counts the records received and the records
    // used. The WHERE clause keeps only rows received or used since that day began.
    Query q("SELECT COALESCE(SUM(CASE WHEN h.received_at >= ");
    q.value(span->first).sql(" AND h.received_at <= ").value(span->second);
    q.sql(" THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN h.used_at >= ").value(span->first);
    q.sql(" AND h.used_at <= ").value(span->second).sql(" THEN 1 ELSE 0 END), 0)");
    q.from("member_coupons h", store);
    q.where("(h.received_at >= ").value(span->first).sql(" OR h.used_at >= ");
    q.value(span->first).sql(")");
    const auto v = q.integers(sql, 2);
    // substr(5) drops "YYYY-", so the label reads "MM-DD".
    out.trend.push_back({date.substr(5), v[0], v[1]});
    if (back == 0) out.today_issued = v[0];
  }
  return out;
}

bool coupons_enabled(soci::session& sql, const StoreScope& store) {
  const auto value = store::get_setting(sql, store, kSwitch);
  // No stored setting means coupons are on. A boolean is taken as it is, an integer is on unless
  // it is 0, and any other value counts as on.
  if (!value) return true;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
  return true;
}

void set_coupons_enabled(soci::session& sql, const StoreScope& store, bool enabled,
                         std::int64_t now) {
  // Written as the integer 1 or 0, which coupons_enabled reads back.
  store::put_setting(sql, store, kSwitch, enabled ? 1 : 0, now);
}

}  // namespace korva::server::coupon
