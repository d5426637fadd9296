/*
 * Reprints an order's receipt. It finds the live order of the caller's store, then the store's
 * bound cloud printer, builds the text from the store name, the order, its lines and the caller's
 * timezone, and hands it to a driver made from the data directory. A missing order, a missing
 * printer and a failed send become not found, refused and unavailable.
 */
#include "areas/order/order.hpp"
#include "areas/order/order_repo.hpp"
#include "areas/order/receipt_text.hpp"
#include "areas/receipt/cloud_printers.hpp"
#include "core/api_error.hpp"
#include "platform/cloud_printer.hpp"

namespace korva::server::order {
namespace {

std::string store_name(soci::session& sql, const StoreScope& store) {
  const long long id = store.store_id();
  std::string name;
  sql << "SELECT name FROM stores WHERE id = :id", soci::use(id, "id"), soci::into(name);
  return name;
}

}  // namespace

// Prints the order's receipt on the store's bound cloud printer, through the printer driver.
nlohmann::json print(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "订单");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  const auto row = find_order(sql, store, id);
  // The order is looked up before the printer, so another store's id answers "not found" even when
  // no printer is bound.
  if (!row) throw not_found("订单不存在");
  const auto printer = receipt::bound_printer(sql, store);
  if (!printer) throw refused("未设置云打印机");
  const auto driver = make_cloud_printer(ctx.settings().data_dir);
  const auto text = receipt_text(store_name(sql, store), *row, order_lines(sql, store, {id}),
                                 ctx.caller().timezone());
  const auto sent =
      driver->print({.sn = printer->sn, .order_number = row->order_number, .text = text});
  // The driver's error text becomes the message of the unavailable answer.
  if (!sent) throw unavailable(sent.error());
  return nullptr;
}

}  // namespace korva::server::order
