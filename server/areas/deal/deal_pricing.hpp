#pragma once
// The one pricing of a trade at the counter. Every deal endpoint reads what the store and the
// member hold into PricingInput and calls price_deal(); submission calls it again inside its
// write transaction. Pure: no database, no clock. The order of reductions and where each one
// rounds are described in server/README.md ("How a trade is priced and written").
#include <cstdint>
#include <optional>
#include <vector>

namespace korva::server::deal {

// Order types (`type` of an order).
enum class DealKind {
  kNormal = 1,       // 项目消费: products and services
  kFast = 2,         // 快捷收款: a typed amount
  kOpenCard = 3,     // 办卡
  kTopUp = 4,        // 充值
  kTopUpCounts = 5,  // 充次
  kUseCard = 6,      // 扣卡
  kExchange = 7,     // 积分兑换
};

// Line types (`type` of an order line).
enum class LineKind {
  kTopUp = 1,
  kCard = 2,
  kProduct = 3,
  kService = 4,
  kQuick = 5,
  kCardUse = 6,
  kExchange = 7,
};

// The store's points rules (setting/integral). Rates are yuan per point; 0 earns nothing.
struct PointsRules {
  bool is_enable = false;
  std::int64_t apply_card = 1;
  std::int64_t consume = 1;
  std::int64_t deduct_card = 1;
  std::int64_t wemall = 1;
  bool cash_enable = false;
  std::int64_t cash_rate = 100;  // points worth 1 yuan, at least 1
};

struct GradeRules {
  bool has_discount = false;
  std::int64_t discount = 1000;  // per mille of the price: 850 is 8.5 折
  bool fast_consume_discount = false;
  bool balance_only = false;
  bool item_limit = false;
  std::vector<std::int64_t> product_ids{};  // the linked items when item_limit
};

struct MemberState {
  std::int64_t balance_cents = 0;
  std::int64_t points = 0;
  std::optional<GradeRules> grade{};
};

struct LineInput {
  LineKind kind = LineKind::kProduct;
  std::int64_t product_id = 0;
  std::int64_t number = 1;
  std::int64_t list_price_cents = 0;    // the item's price; a card use: the value of one use
  std::int64_t member_price_cents = 0;  // 0: none
  std::optional<std::int64_t> custom_price_cents{};  // typed at the counter
  std::int64_t points_each = 0;                      // a points exchange: points per unit
};

// A coupon the member holds and may use in this store now (the caller checked its status,
// validity, store and the store's switch). Scope, threshold and discount are this function's.
struct CouponOffer {
  std::int64_t id = 0;     // the held coupon
  bool percent = false;    // a discount coupon: `value` is the per mille paid (780: 7.8 折)
  std::int64_t value = 0;  // an amount coupon: the cents off
  std::int64_t min_amount_cents = 0;    // 0: no threshold
  std::int64_t max_discount_cents = 0;  // discount coupons; 0: no cap
  bool all_items = true;
  std::vector<std::int64_t> product_ids{};  // !all_items: the items it applies to
  std::int64_t expire_at = 0;               // breaks ties: the one expiring first comes first
};

// Why the chosen coupon was not applied.
enum class CouponRefusal {
  kNone,
  kUnknown,    // not among the offers (used, expired, another member's or store's, switched off)
  kScope,      // no line of the trade is in its scope
  kThreshold,  // its lines come to less than its minimum
};

struct CouponChoice {
  std::int64_t id = 0;
  std::int64_t discount_cents = 0;
};

struct PricingInput {
  DealKind kind = DealKind::kNormal;
  PointsRules rules{};
  std::optional<MemberState> member{};  // none: a walk-in
  std::vector<LineInput> lines{};
  std::int64_t change_give_cents = 0;  // as sent; clamped to 0 … total_price
  bool use_integral = false;
  std::vector<CouponOffer> coupons{};  // quick order and quick amount with a member
  std::int64_t coupon_id = 0;          // the held coupon chosen; 0: none
};

struct LineResult {
  std::int64_t unit_price_cents = 0;  // sold unit price before the grade (custom, member or list)
  std::int64_t original_cents = 0;    // custom or list price × number
  std::int64_t member_deduct_cents = 0;   // list − member price, × number
  std::int64_t grade_discount_cents = 0;  // step 2
  std::int64_t change_give_cents = 0;     // share of the order discount
  std::int64_t coupon_cents = 0;          // share of the coupon
  std::int64_t card_deduct_cents = 0;     // paid by a held card (card use)
  std::int64_t amount_cents = 0;  // after steps 1–4: what performance and commission count
};

struct DealResult {
  std::int64_t total_original_cents = 0;
  std::int64_t total_deduct_cents = 0;  // member prices
  std::int64_t grade_discount_cents = 0;
  std::int64_t total_price_cents = 0;  // after the grade and the card: bound of the order discount
  std::int64_t change_give_cents = 0;  // as applied
  std::int64_t coupon_discount_cents = 0;
  std::int64_t coupon_id = 0;           // applied; 0: none
  std::vector<CouponChoice> coupons{};  // usable on this trade, best first
  CouponRefusal coupon_refusal = CouponRefusal::kNone;
  bool integral_cash_enabled = false;
  std::int64_t max_deduct_integral = 0;
  std::int64_t max_deduct_cents = 0;
  std::int64_t use_integral = 0;  // points applied
  std::int64_t integral_deduct_cents = 0;
  std::int64_t balance_deduct_cents = 0;
  std::int64_t card_deduct_cents = 0;
  std::int64_t pay_cents = 0;
  std::int64_t points_earned = 0;
  std::int64_t exchange_points = 0;  // points a points exchange costs
  std::vector<LineResult> lines{};
};

// Bounds of the inputs (the request decoding keeps to them; price_deal answers nullopt
// beyond them, so no figure can overflow).
inline constexpr std::size_t kMaxLines = 200;
inline constexpr std::int64_t kMaxNumber = 99'999;
inline constexpr std::int64_t kMaxUnitCents = 9'999'999'999;  // 99 999 999.99 yuan
inline constexpr std::int64_t kMaxPoints = 1'000'000'000'000;
inline constexpr std::int64_t kMaxRate = 1'000'000;
inline constexpr std::int64_t kMaxPointsEach = 1'000'000'000;
inline constexpr std::size_t kMaxCoupons = 1000;

std::optional<DealResult> price_deal(const PricingInput& input);

// P points are worth round(P × 100 / cash_rate) cents, halves up.
std::int64_t points_worth(std::int64_t points, std::int64_t cash_rate);
// The most points (at most `held`) worth no more than `due`, lowered to the fewest points of
// the same worth.
std::int64_t points_for(std::int64_t due_cents, std::int64_t held, std::int64_t cash_rate);
// Whole points earned on `paid_cents` at `rate` yuan per point (0: none), rounded down.
std::int64_t points_earned(std::int64_t paid_cents, std::int64_t rate);

}  // namespace korva::server::deal
