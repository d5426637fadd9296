/*
 * Handles the print configuration form: it parses the whole record, then in one write transaction
 * refuses cloud mode while the store has no bound printer, and otherwise stores the record.
 */
#include "areas/receipt/cloud_printers.hpp"
#include "areas/receipt/print_config.hpp"
#include "areas/receipt/receipt.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::receipt {

// Replaces the configuration; cloud printing needs a bound printer.
nlohmann::json config_form(Ctx& ctx) {
  const auto config = read_config_form(ctx.in());
  WriteTx tx(ctx.db(), ctx.dialect());
  const auto store = ctx.store();
  if (config.print_mode == kCloud && !bound_printer(tx.sql(), store)) {
    throw refused("云打印需要先设置打印机，或切换为本地打印机");
  }
  write_config(tx.sql(), store, config, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::receipt
