/*
 * resolve_deal reads everything a deal is priced and written from into one ResolvedDeal. It first
 * reads the points rules and the member. It then builds the lines by kind: a single quick line,
 * delegation to the card resolvers, or product lines with each product read once. Coupons, staff
 * and payment follow, in that order. Coupons need the resolved member id, and staff walk the lines
 * already built. Each ResolvedLine is pushed together with its LineInput, so out.lines and
 * pricing.lines stay index-aligned. line_staff and deal_json rely on this.
 */
#include "areas/deal/deal_inputs.hpp"

#include <algorithm>
#include <map>

#include "areas/commission/rule_repo.hpp"
#include "areas/common/common.hpp"
#include "areas/deal/card_deal_inputs.hpp"
#include "areas/member/grade_repo.hpp"
#include "areas/member/member_repo.hpp"
#include "areas/points/points_rules.hpp"
#include "areas/staff/staff_repo.hpp"
#include "areas/store/store_settings.hpp"
#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::deal {
namespace {

// The quick amount's line stands for the one quick-payments object.
constexpr std::int64_t kQuickLineProduct = commission::kQuickPaymentsId;

// One products row. Type 2 is read as a service and any other type as a product.
struct Item {
  int type = 1;
  std::string name;
  std::int64_t price = 0;
  std::int64_t member_price = 0;
  std::int64_t cost = 0;
};

// Returns nullopt when no undeleted product with this id exists in the caller's store.
std::optional<Item> find_item(soci::session& sql, const StoreScope& store, std::int64_t id) {
  soci::row row;
  const auto store_id = store.store_id();
  sql << "SELECT type, name, price_cents, member_price_cents, cost_price_cents FROM products "
         "WHERE id = :id AND store_id = :store AND deleted_at IS NULL",
      soci::use(id, "id"), soci::use(store_id, "store"), soci::into(row);
  if (!sql.got_data()) return std::nullopt;
  const RowReader r(row);
  // Columns are read by position, in the order of the SELECT.
  return Item{static_cast<int>(r.integer(0)), r.text(1), r.integer(2), r.integer(3), r.integer(4)};
}

bool applies_card(DealKind kind) {
  return kind == DealKind::kOpenCard || kind == DealKind::kTopUp || kind == DealKind::kTopUpCounts;
}

// Kinds whose staff choices come from quick_staffs and not from per-line choices.
bool one_line(DealKind kind) { return kind == DealKind::kFast || applies_card(kind); }

void resolve_member(soci::session& sql, const StoreScope& store, const DealRequest& request,
                    std::int64_t now, ResolvedDeal& out) {
  // An explicit id wins. Otherwise a typed mobile is looked up among the brand's live members.
  std::optional<std::int64_t> id = request.member.id;
  if (!id && !request.member.mobile.empty()) {
    id = member::live_with_mobile(sql, store.brand(), request.member.mobile);
  }
  const bool needs_member = applies_card(request.kind) || request.kind == DealKind::kUseCard ||
                            request.kind == DealKind::kExchange;
  // A card sale or top-up for an unknown mobile does not fail. The member is created on submission
  // and priced with a default MemberState. An empty name, or the walk-in label, falls back to the
  // mobile.
  if (!id && applies_card(request.kind) && !request.member.mobile.empty()) {
    // A typed mobile nobody holds: the member is created when the deal is submitted.
    const auto& typed = request.member.name;
    out.member.name = typed.empty() || typed == "散客" ? request.member.mobile : typed;
    out.member.mobile = request.member.mobile;
    out.create_member = true;
    out.pricing.member = MemberState{};
    return;
  }
  // Card sales, top-ups, card uses and exchanges all need a member; other kinds continue as
  // walk-ins.
  if (!id && needs_member) throw invalid("请选择会员");
  // A walk-in keeps the typed mobile, defaults its name to the walk-in label, and leaves
  // pricing.member untouched.
  if (!id) {
    out.member.name = request.member.name.empty() ? "散客" : request.member.name;
    out.member.mobile = request.member.mobile;
    return;
  }
  const auto row = member::find(sql, store.brand(), *id, now);
  // A soft-deleted member is reported the same as a missing one.
  if (!row || row->deleted_at) throw not_found("会员不存在");
  out.member.id = row->id;
  out.member.name = row->profile.name;
  out.member.mobile = row->profile.mobile;
  out.member.avatar = row->profile.avatar;
  out.member.balance_cents = row->balance_cents;
  MemberState state{.balance_cents = row->balance_cents, .points = row->integral};
  // With no grade, or a grade id that no longer resolves, the member is priced without grade
  // rules. A grade without a discount is read as 1000.
  if (row->profile.grade_id) {
    if (const auto grade = member::find_grade(sql, store.brand(), *row->profile.grade_id)) {
      state.grade = GradeRules{.has_discount = grade->has_discount,
                               .discount = grade->discount.value_or(1000),
                               .fast_consume_discount = grade->fast_consume_discount,
                               .balance_only = grade->balance_only,
                               .item_limit = grade->item_limit,
                               .product_ids = grade->product_ids};
    }
  }
  out.pricing.member = std::move(state);
}

void resolve_payment(soci::session& sql, const StoreScope& store, const DealRequest& request,
                     ResolvedDeal& out) {
  // Without a requested id, payment stays empty. Matching none also leaves it empty, which
  // run_deal reports only when there is something to pay.
  if (!request.payment_id) return;
  auto types = store::get_setting(sql, store, "payment_types");
  // A missing setting, or one that is not an array, falls back to the default payment types.
  if (!types || !types->is_array()) types = common::default_payment_types();
  for (const auto& type : *types) {
    if (type.is_object() && type.value("id", std::int64_t{0}) == *request.payment_id) {
      out.payment_id = request.payment_id;
      out.payment_name = type.value("name", std::string{});
      return;
    }
  }
}

// The credited staff of every line with their jobs' rules for the line's object.
void resolve_staff(soci::session& sql, const StoreScope& store, const DealRequest& request,
                   ResolvedDeal& out) {
  std::vector<std::int64_t> ids;
  // For single-line kinds, every line uses quick_staffs. Other kinds read the choices of the
  // request line at the same index.
  const auto choices_of = [&](std::size_t i) -> const std::vector<commission::StaffChoice>& {
    return one_line(request.kind) ? request.quick_staffs : request.lines[i].staffs;
  };
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    for (const auto& choice : choices_of(i)) ids.push_back(choice.id);
  }
  if (ids.empty()) return;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const auto jobs = staff::staff_jobs(sql, store, ids);
  // ids are deduplicated, so fewer jobs than ids means some chosen staff id is unknown in this
  // store.
  if (jobs.size() != ids.size()) throw not_found("员工不存在");
  std::map<std::int64_t, std::optional<std::int64_t>> job_of;
  for (const auto& job : jobs) job_of[job.id] = job.job_id;
  // The appointment setting is read only when at least one staff member was chosen; otherwise it
  // stays false.
  out.appoint_enabled = commission::appoint_enabled(sql, store);
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    auto& line = out.lines[i];
    const auto& choices = choices_of(i);
    if (choices.empty()) continue;
    // Rules are looked up per line by the line's commission kind and object.
    const auto rules =
        commission::rules_by_job(sql, store, line.commission_kind, line.commission_object);
    for (const auto& choice : choices) {
      // job_of has an entry for every choice because ids were collected from these same choices. A
      // staff member gets a rule only when they have a job and that job has a rule for this
      // object.
      commission::StaffOnLine staff{choice.id, job_of[choice.id], std::nullopt, choice.is_appoint,
                                    choice.manual_cents};
      if (staff.job_id) {
        if (const auto rule = rules.find(*staff.job_id); rule != rules.end()) {
          staff.rule = rule->second;
        }
      }
      line.staff.push_back(staff);
    }
  }
}

// The member's coupons usable here now, for quick orders and quick amounts while the store
// has coupons switched on. Whether each applies to this trade is the pricing's.
void resolve_coupons(soci::session& sql, const StoreScope& store, const DealRequest& request,
                     std::int64_t now, ResolvedDeal& out) {
  // The chosen coupon id is copied before the early returns, so pricing sees it even when no
  // offers were loaded.
  out.pricing.coupon_id = request.coupon_id;
  if (!out.member.id) return;
  // Coupons are offered only for quick orders and quick amounts; card and exchange deals get none.
  if (request.kind != DealKind::kNormal && request.kind != DealKind::kFast) return;
  if (!coupon::coupons_enabled(sql, store)) return;
  out.held_coupons = coupon::usable_coupons(sql, store, *out.member.id, now);
  for (const auto& held : out.held_coupons) {
    const auto& f = held.coupon.fields;
    // A kDiscount coupon is a percent offer. Any scope other than chosen items applies to all
    // items.
    out.pricing.coupons.push_back(CouponOffer{.id = held.id,
                                              .percent = f.type == coupon::kDiscount,
                                              .value = f.value,
                                              .min_amount_cents = f.min_amount_cents,
                                              .max_discount_cents = f.max_discount_cents,
                                              .all_items = f.scope_type != coupon::kChosenItems,
                                              .product_ids = f.product_ids,
                                              .expire_at = held.expire_at});
  }
}

}  // namespace

ResolvedDeal resolve_deal(soci::session& sql, const StoreScope& store, const DealRequest& request,
                          std::int64_t now) {
  ResolvedDeal out;
  out.pricing.kind = request.kind;
  out.pricing.rules = points::read_rules(sql, store);
  out.pricing.change_give_cents = request.change_give_cents;
  out.pricing.use_integral = request.use_integral;
  resolve_member(sql, store, request, now, out);

  // A quick amount becomes one line with number 1, priced at the typed amount and credited as
  // quick payments.
  if (request.kind == DealKind::kFast) {
    out.lines.push_back(ResolvedLine{.kind = LineKind::kQuick,
                                     .product_id = kQuickLineProduct,
                                     .name = request.quick_name,
                                     .list_price_cents = request.quick_price_cents,
                                     .commission_kind = commission::kQuickPayments,
                                     .commission_object = commission::kQuickPaymentsId});
    out.pricing.lines.push_back(LineInput{.kind = LineKind::kQuick,
                                          .product_id = kQuickLineProduct,
                                          .number = 1,
                                          .list_price_cents = request.quick_price_cents});
  } else if (applies_card(request.kind)) {
    resolve_apply_card(sql, store, request, out);
  } else if (request.kind == DealKind::kUseCard) {
    resolve_use_card(sql, store, request, now, out);
  } else if (request.kind == DealKind::kExchange) {
    resolve_exchange(sql, store, request, out);
  } else {
    // Products are cached by id, so a product repeated across lines is read once.
    std::map<std::int64_t, Item> items;
    for (const auto& line : request.lines) {
      auto it = items.find(line.product_id);
      if (it == items.end()) {
        auto item = find_item(sql, store, line.product_id);
        if (!item) throw not_found("商品不存在");
        it = items.emplace(line.product_id, std::move(*item)).first;
      }
      const auto& item = it->second;
      // A service line gets commission kind 2 and goods 2. Anything else is a product with 1 for
      // both.
      const auto kind = item.type == 2 ? LineKind::kService : LineKind::kProduct;
      out.lines.push_back(ResolvedLine{.kind = kind,
                                       .product_id = line.product_id,
                                       .name = item.name,
                                       .list_price_cents = item.price,
                                       .cost_cents = item.cost,
                                       .commission_kind = item.type == 2 ? 2 : 1,
                                       .commission_object = line.product_id,
                                       .goods = item.type == 2 ? 2 : 1});
      out.pricing.lines.push_back(LineInput{.kind = kind,
                                            .product_id = line.product_id,
                                            .number = line.number,
                                            .list_price_cents = item.price,
                                            .member_price_cents = item.member_price,
                                            .custom_price_cents = line.custom_price_cents});
    }
  }
  resolve_coupons(sql, store, request, now, out);
  resolve_staff(sql, store, request, out);
  resolve_payment(sql, store, request, out);
  return out;
}

// Lines without staff keep an empty vector. This keeps the outer vector index-aligned with
// deal.lines for deal_json.
std::vector<std::vector<commission::StaffCommission>> line_staff(const ResolvedDeal& deal,
                                                                 const DealResult& result) {
  std::vector<std::vector<commission::StaffCommission>> out(deal.lines.size());
  for (std::size_t i = 0; i < deal.lines.size(); ++i) {
    const auto& line = deal.lines[i];
    if (line.staff.empty()) continue;
    const auto number = deal.pricing.lines[i].number;
    // Commission is computed from the priced amount and the unit cost times the number. For
    // example, a cost of 300 and a number of 2 give a cost of 600.
    commission::Line input{result.lines[i].amount_cents, line.cost_cents * number, number,
                           line.staff};
    out[i] = commission::line_commissions(input, deal.appoint_enabled);
  }
  return out;
}

}  // namespace korva::server::deal
