/*
 * Assembles the server's single route table by letting each business area add its own routes in
 * turn; only the common area also receives the settings.
 */
#include "areas/areas.hpp"

#include "areas/account/account.hpp"
#include "areas/auth/auth.hpp"
#include "areas/captcha/captcha.hpp"
#include "areas/card/card.hpp"
#include "areas/commission/commission.hpp"
#include "areas/common/common.hpp"
#include "areas/coupon/coupon.hpp"
#include "areas/deal/deal.hpp"
#include "areas/member/member.hpp"
#include "areas/menu/menu.hpp"
#include "areas/order/order.hpp"
#include "areas/points/points.hpp"
#include "areas/product/product.hpp"
#include "areas/receipt/receipt.hpp"
#include "areas/staff/staff.hpp"
#include "areas/stock/stock.hpp"
#include "areas/store/store.hpp"
#include "areas/upload/upload.hpp"
#include "areas/verify/verify.hpp"

namespace korva::server {

RouteTable build_routes(const Settings& settings) {
  // Each area's add_routes gets this table by reference and adds its entries to it before it is
  // returned.
  RouteTable routes;
  auth::add_routes(routes);
  account::add_routes(routes);
  captcha::add_routes(routes);
  verify::add_routes(routes);
  // Common is the only area whose routes depend on the settings.
  common::add_routes(routes, settings);
  store::add_routes(routes);
  upload::add_routes(routes);
  menu::add_routes(routes);
  member::add_routes(routes);
  product::add_routes(routes);
  stock::add_routes(routes);
  card::add_routes(routes);
  staff::add_routes(routes);
  commission::add_routes(routes);
  points::add_routes(routes);
  coupon::add_routes(routes);
  deal::add_routes(routes);
  order::add_routes(routes);
  receipt::add_routes(routes);
  return routes;
}

}  // namespace korva::server
