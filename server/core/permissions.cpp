/*
 * Holds the fixed catalogue of permission keys, grouped by area, with a display name for each
 * group and each key, and checks a single key against that catalogue.
 */
#include "core/permissions.hpp"

namespace korva::server {

const std::vector<PermissionGroup>& permission_catalogue() {
  // The catalogue is a function-local static: it is built once on the first call, its
  // initialization is thread-safe under C++11 rules, and the reference returned stays valid until
  // the program exits. Every key shown is prefixed with its group's key and a colon, but nothing
  // checks this.
  static const std::vector<PermissionGroup> catalogue = {
      {"trade",
       "收银",
       {{"trade:order", "项目消费"},
        {"trade:quick", "快捷收款"},
        {"trade:open-card", "开卡充值"},
        {"trade:usecard", "会员卡消费"}}},
      {"member",
       "会员",
       {{"member:list", "会员列表"},
        {"member:detail", "会员详情"},
        {"member:phone", "查看会员手机号"},
        {"member:integral-add", "增加积分"},
        {"member:integral-deduct", "扣减积分"},
        {"member:integral-revoke", "撤销积分记录"}}},
      {"card", "会员卡", {{"card:form", "卡项设置"}}},
      {"order", "订单", {{"order:detail", "订单详情"}, {"order:refund", "订单退款"}}},
      {"product", "商品", {{"product:form", "编辑商品"}, {"product:category", "商品分类"}}},
      {"stock", "库存", {{"stock:query", "库存查询"}, {"stock:in", "入库"}, {"stock:out", "出库"}}},
      {"marketing",
       "营销",
       {{"marketing:arrival", "到店有礼"},
        {"marketing:coupon", "优惠券"},
        {"marketing:group", "团购"},
        {"marketing:integral", "积分设置"},
        {"marketing:birthday", "生日关怀"},
        {"marketing:invite", "邀请有礼"}}},
      {"wemall",
       "微商城",
       {{"wemall:order", "商城订单"},
        {"wemall:card", "商城会员卡"},
        {"wemall:setting", "商城设置"},
        {"wemall:bulletin", "商城公告"}}},
      {"staff", "员工", {{"staff:form", "添加和编辑员工"}, {"staff:job", "管理岗位"}}},
      {"stats",
       "统计",
       {{"stats:member", "余额统计"},
        {"stats:profit", "利润统计"},
        {"stats:my-performance", "我的业绩"}}},
      {"appointment",
       "预约",
       {{"appointment:form", "预约登记"}, {"appointment:config", "预约设置"}}},
      {"setting",
       "设置",
       {{"setting:index", "门店设置"},
        {"setting:printer", "打印设置"},
        {"setting:sms", "短信设置"},
        {"setting:commission", "业绩提成设置"}}},
      {"brand", "品牌", {{"brand:branch", "分店管理"}}},
      {"mine", "店铺资金", {{"mine:money", "店铺余额"}, {"mine:cashout", "提现"}}},
  };
  return catalogue;
}

bool is_known_permission(std::string_view key) {
  // "*" is accepted though no entry holds it. Group keys alone, such as "trade", are not accepted;
  // only entry keys match, found by a linear scan over all groups.
  if (key == "*") return true;
  for (const auto& group : permission_catalogue()) {
    for (const auto& entry : group.keys) {
      if (entry.key == key) return true;
    }
  }
  return false;
}

}  // namespace korva::server
