/*
 * Holds the store interface's whole menu tree in a function-local static, built once on first call
 * and returned by reference for the life of the program, so every caller's menu is filtered from
 * the same items. Each entry gives its route name, title, path and order; top-level paths start
 * with a slash, while children's paths are relative to their group. Top-level items with neither
 * key nor roles, such as Dashboard and Order, reach every caller. No group carries a key of its
 * own, so a group appears exactly when at least one of its children does.
 */
#include "areas/menu/menu.hpp"

namespace korva::server::menu {

// Statistics without a key of their own are for administrators only: they show the whole
// store's takings.
const std::vector<MenuItem>& menu_definition() {
  // Designated initializers must follow MenuItem's field order (name, title, path, icon, order,
  // permission, roles, brand_only, hide_in_menu, active_menu, children) or the entry will not
  // compile, and fields left out take their defaults. The text fields are string_views over string
  // literals, which live for the whole program. Some keys guard several entries: wemall:setting
  // covers WeMallBanner, WeMallSeckill and WeMallSetting, stock:query covers StockQuery and
  // StockDetail, and marketing:birthday covers both birthday pages. No entry sets brand_only, so
  // that check never removes anything from this tree.
  static const std::vector<MenuItem> items = {
      {.name = "Dashboard", .title = "首页", .path = "/dashboard", .icon = "icon-dashboard", .order = 1},
      {.name = "TradeLayout", .title = "收银台", .path = "/trade", .icon = "icon-computer", .order = 2,
       .children = {
           {.name = "QuickOrder", .title = "项目消费", .path = "quick-order", .order = 1, .permission = "trade:order"},
           {.name = "QuickAmount", .title = "快捷收款", .path = "quick-amount", .order = 2, .permission = "trade:quick"},
           {.name = "ApplyCard", .title = "开卡充值", .path = "apply-card", .order = 3, .permission = "trade:open-card"},
           {.name = "UseCard", .title = "会员卡消费", .path = "use-card", .order = 4, .permission = "trade:usecard"},
       }},
      {.name = "Member", .title = "会员管理", .path = "/member", .icon = "icon-user", .order = 3,
       .permission = "member:list"},
      {.name = "MemberCard", .title = "会员卡", .path = "/member-card", .icon = "icon-idcard", .order = 4},
      {.name = "Order", .title = "订单管理", .path = "/order", .icon = "icon-file", .order = 5},
      {.name = "Appointment", .title = "预约管理", .path = "/appointment", .icon = "icon-calendar", .order = 6},
      {.name = "Product", .title = "商品管理", .path = "/product", .icon = "icon-apps", .order = 7},
      {.name = "Stock", .title = "库存管理", .path = "/stock", .icon = "icon-storage", .order = 8,
       .children = {
           {.name = "StockQuery", .title = "库存查询", .path = "query", .order = 1, .permission = "stock:query"},
           {.name = "StockInbound", .title = "入库", .path = "inbound", .order = 2, .permission = "stock:in"},
           {.name = "StockOutbound", .title = "出库", .path = "outbound", .order = 3, .permission = "stock:out"},
           {.name = "StockDetail", .title = "库存明细", .path = "detail", .order = 4, .permission = "stock:query"},
       }},
      {.name = "MarketingLayout", .title = "营销活动", .path = "/marketing", .icon = "icon-gift", .order = 9,
       .children = {
           {.name = "ArrivalGift", .title = "到店有礼", .path = "arrival-gift", .order = 1,
            .permission = "marketing:arrival"},
           {.name = "Coupon", .title = "优惠券", .path = "coupon", .order = 2, .permission = "marketing:coupon"},
           {.name = "GroupBuy", .title = "团购", .path = "group", .order = 3, .permission = "marketing:group"},
           {.name = "IntegralSetting", .title = "积分设置", .path = "integral", .order = 4,
            .permission = "marketing:integral"},
           {.name = "BirthdayNotice", .title = "生日提醒", .path = "birthday", .order = 5,
            .permission = "marketing:birthday"},
           {.name = "BirthdayGift", .title = "生日有礼", .path = "birthday-gift", .order = 6,
            .permission = "marketing:birthday"},
           {.name = "InviteGift", .title = "邀请有礼", .path = "invite-gift", .order = 7,
            .permission = "marketing:invite"},
       }},
      {.name = "WeMallLayout", .title = "微商城", .path = "/wemall", .icon = "icon-mobile", .order = 10,
       .children = {
           {.name = "WeMallBanner", .title = "轮播图", .path = "banner", .order = 1, .permission = "wemall:setting"},
           {.name = "WeMallOrder", .title = "商城订单", .path = "order", .order = 2, .permission = "wemall:order"},
           {.name = "WeMallSeckill", .title = "限时秒杀", .path = "seckill", .order = 3, .permission = "wemall:setting"},
           {.name = "WeMallCard", .title = "商城会员卡", .path = "card", .order = 4, .permission = "wemall:card"},
           {.name = "WeMallSetting", .title = "商城设置", .path = "setting", .order = 5, .permission = "wemall:setting"},
           {.name = "WeMallBulletin", .title = "商城公告", .path = "bulletin", .order = 6,
            .permission = "wemall:bulletin"},
       }},
      {.name = "Staff", .title = "员工管理", .path = "/staff", .icon = "icon-user-group", .order = 11,
       .permission = "staff:form"},
      {.name = "StatLayout", .title = "数据统计", .path = "/stat", .icon = "icon-bar-chart", .order = 12,
       .children = {
           {.name = "MemberStats", .title = "会员统计", .path = "member-stats", .order = 1, .roles = {"admin"}},
           {.name = "IncomeStats", .title = "营收统计", .path = "income-stats", .order = 2, .roles = {"admin"}},
           {.name = "CommissionStats", .title = "提成统计", .path = "commission-stats", .order = 3,
            .roles = {"admin"}},
           {.name = "ProfitStats", .title = "利润统计", .path = "profit-stats", .order = 4, .permission = "stats:profit"},
           {.name = "CardStats", .title = "办卡统计", .path = "card-stats", .order = 5, .roles = {"admin"}},
           {.name = "UseCardStats", .title = "耗卡统计", .path = "use-card-stats", .order = 6, .roles = {"admin"}},
           {.name = "IntegralStats", .title = "积分统计", .path = "integral-stats", .order = 7, .roles = {"admin"}},
           {.name = "IntegralRank", .title = "积分排行", .path = "integral-rank", .order = 8, .roles = {"admin"}},
           {.name = "BalanceStats", .title = "余额统计", .path = "balance-stats", .order = 9,
            .permission = "stats:member"},
           {.name = "MyPerformance", .title = "我的业绩", .path = "my-performance", .order = 10,
            .permission = "stats:my-performance"},
       }},
      {.name = "Sms", .title = "短信营销", .path = "/sms", .icon = "icon-message", .order = 13,
       .children = {
           {.name = "SmsSend", .title = "群发短信", .path = "send", .order = 1, .permission = "setting:sms"},
           {.name = "SmsRecord", .title = "发送记录", .path = "record", .order = 2, .permission = "setting:sms"},
           {.name = "SmsDetailRecord", .title = "短信明细", .path = "detail", .order = 3, .permission = "setting:sms",
            .hide_in_menu = true, .active_menu = "SmsRecord"},
       }},
      {.name = "Setting", .title = "门店设置", .path = "/setting", .icon = "icon-settings", .order = 14,
       .permission = "setting:index"},
  };
  // Example: a caller whose role is not admin and who holds only stats:my-performance and
  // setting:sms gets Dashboard, MemberCard, Order, Appointment and Product. That caller also gets
  // StatLayout with only MyPerformance, and Sms with all three children, where SmsDetailRecord
  // carries hideInMenu and activeMenu SmsRecord in its meta.
  return items;
}

}  // namespace korva::server::menu
