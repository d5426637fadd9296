#include "areas/receipt/cloud_printers.hpp"
#include "areas/receipt/receipt.hpp"

namespace korva::server::receipt {

// The bound cloud printer (`name`, `sn`), or null.
nlohmann::json printer_detail(Ctx& ctx) {
  const auto printer = bound_printer(ctx.db(), ctx.store());
  if (!printer) return nullptr;
  return {{"name", printer->name}, {"sn", printer->sn}};
}

}  // namespace korva::server::receipt
