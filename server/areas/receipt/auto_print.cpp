/*
 * Prints an order's receipt on the store's bound cloud printer right after a trade, but only when
 * the store's settings choose cloud printing with automatic printing on. It returns quietly when
 * no printer is bound or the order is not found. A print the printer refuses, or any
 * std::exception on the way, is only logged as a warning, so printing problems do not reach the
 * caller.
 */
#include "areas/receipt/auto_print.hpp"

#include <spdlog/spdlog.h>

#include "areas/order/order_repo.hpp"
#include "areas/order/receipt_text.hpp"
#include "areas/receipt/cloud_printers.hpp"
#include "areas/receipt/print_config.hpp"
#include "platform/cloud_printer.hpp"

namespace korva::server::receipt {

void print_after_trade(Ctx& ctx, std::int64_t order_id) noexcept {
  try {
    auto& sql = ctx.db();
    const auto store = ctx.store();
    const auto config = read_config(sql, store);
    if (config.print_mode != kCloud || !config.auto_print) return;
    const auto printer = bound_printer(sql, store);
    if (!printer) return;
    const auto row = order::find_order(sql, store, order_id);
    if (!row) return;
    // The receipt text takes the store name, the order, its lines and the caller's timezone.
    const auto text =
        order::receipt_text(store_texts(sql, store).name, *row,
                            order::order_lines(sql, store, {order_id}), ctx.caller().timezone());
    const auto sent =
        make_cloud_printer(ctx.settings().data_dir)
            ->print({.sn = printer->sn, .order_number = row->order_number, .text = text});
    if (!sent) spdlog::warn("order {}: automatic receipt not printed: {}", order_id, sent.error());
  } catch (const std::exception& e) {
    spdlog::warn("order {}: automatic receipt not printed: {}", order_id, e.what());
  }
}

}  // namespace korva::server::receipt
