/*
 * Runs a deal request end to end. A price-only request is resolved through the plain connection
 * and answered without order fields. A submission opens one WriteTx and first claims the
 * Idempotency-Key, returning the stored answer for a repeat. Otherwise it resolves the deal again
 * inside the transaction, prices it, checks the payment method, creates a pending member, writes
 * the order, stores the answer under the key and commits. The receipt prints only after the
 * commit. priced turns pricing failures and coupon refusals into API errors.
 */
#include "areas/deal/deal_engine.hpp"

#include "areas/coupon/coupon_text.hpp"
#include "areas/deal/deal_inputs.hpp"
#include "areas/deal/deal_json.hpp"
#include "areas/deal/idempotency.hpp"
#include "areas/deal/order_writer.hpp"
#include "areas/member/member_repo.hpp"
#include "areas/receipt/auto_print.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "db/database.hpp"

namespace korva::server::deal {
namespace {

// The member of a card sale or top-up for a typed mobile nobody held when the deal was read.
// Another till may make the same member at the same moment (the brand's live mobiles are
// unique): then this deal is that member's.
std::int64_t create_member(WriteTx& tx, const StoreScope& store, const ResolvedMember& typed,
                           std::int64_t now) {
  member::MemberProfile profile;
  profile.name = typed.name;
  profile.mobile = typed.mobile;
  try {
    // The insert runs inside a savepoint, released on success, so a failed insert can still be
    // followed by the mobile lookup in this same transaction.
    Savepoint savepoint(tx);
    const auto id = member::insert(tx.sql(), store, profile, now);
    savepoint.release();
    return id;
  } catch (const soci::soci_error& e) {
    // Transient errors are rethrown as they are and not taken for a duplicate mobile.
    if (is_transient(e)) throw;
    // After any other error, a live member that now holds the mobile means another till created it
    // first, so its id is used. Otherwise the error is rethrown.
    if (const auto id = member::live_with_mobile(tx.sql(), store.brand(), typed.mobile)) return *id;
    throw;
  }
}

// Linear search over the held coupons; returns nullptr when the id is not among them.
const coupon::HeldRow* held_coupon(const ResolvedDeal& deal, std::int64_t id) {
  for (const auto& held : deal.held_coupons) {
    if (held.id == id) return &held;
  }
  return nullptr;
}

DealResult priced(const ResolvedDeal& deal) {
  auto result = price_deal(deal.pricing);
  // price_deal returns nothing when an amount is out of range; this becomes an invalid request.
  if (!result) throw invalid("金额超出范围");
  switch (result->coupon_refusal) {
    case CouponRefusal::kNone:
      break;
    case CouponRefusal::kScope:
      throw refused("该优惠券不适用于所选项目");
    case CouponRefusal::kThreshold: {
      // The threshold text is added in parentheses only when the chosen coupon is among the held
      // ones; otherwise the bare message is thrown.
      const auto* held = held_coupon(deal, deal.pricing.coupon_id);
      throw refused(
          "未达到优惠券使用门槛" +
          (held ? "（" + coupon::threshold_text(held->coupon.fields) + "）" : std::string()));
    }
    case CouponRefusal::kUnknown:
      throw refused("优惠券不可用");
  }
  return std::move(*result);
}

}  // namespace

nlohmann::json run_deal(Ctx& ctx, const DealRequest& request) {
  const auto store = ctx.store();
  // Whether the answer shows the member's mobile depends on the caller holding member:phone.
  const bool show_phone = ctx.caller().holds("member:phone");
  if (!request.submit) {
    auto deal = resolve_deal(ctx.db(), store, request, ctx.now());
    deal.timezone = ctx.caller().timezone();
    const auto result = priced(deal);
    return deal_json(deal, result, line_staff(deal, result), show_phone, std::nullopt);
  }

  // An empty key means no idempotency: nothing is claimed and nothing is stored.
  const auto key = checked_key(ctx.request().idempotency_key);
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!key.empty()) {
    // The claim is tied to the SHA-256 of the request body, together with the key.
    if (auto stored = claim_key(tx, store, key, sha256_hex(ctx.request().body), ctx.now())) {
      return std::move(*stored);  // the first answer; this transaction writes nothing
    }
  }
  // Resolving inside the write transaction means the members, counts and coupons checked are the
  // ones the order writes.
  auto deal = resolve_deal(tx.sql(), store, request, ctx.now());
  deal.timezone = ctx.caller().timezone();
  const auto result = priced(deal);
  // A payment method is needed only when something is left to pay. If an id was sent but
  // resolve_payment matched none, the error says it does not exist; if none was sent, it asks for
  // one.
  if (result.pay_cents > 0 && !deal.payment_id) {
    throw invalid(request.payment_id ? "收款方式不存在" : "请选择收款方式");
  }
  // The member is created after pricing succeeds, so a refused deal creates no member.
  if (deal.create_member) deal.member.id = create_member(tx, store, deal.member, ctx.now());
  const auto staff = line_staff(deal, result);
  const auto written = write_order(tx, store,
                                   OrderWrite{.request = request,
                                              .deal = deal,
                                              .result = result,
                                              .staff = staff,
                                              .operator_id = ctx.caller().account_id(),
                                              .timezone = ctx.caller().timezone()},
                                   ctx.now());
  auto answer =
      deal_json(deal, result, staff, show_phone,
                Submitted{written.order_id, written.order_number, written.balance_after_cents});
  // The answer is stored under the key before the commit, so the order and its stored answer land
  // together.
  if (!key.empty()) finish_key(tx, store, key, written.order_id, answer);
  tx.commit();
  // Printing comes after the commit, so only a committed order is printed.
  receipt::print_after_trade(ctx, written.order_id);
  return answer;
}

}  // namespace korva::server::deal
