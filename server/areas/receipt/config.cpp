#include "areas/receipt/cloud_printers.hpp"
#include "areas/receipt/print_config.hpp"
#include "areas/receipt/receipt.hpp"

namespace korva::server::receipt {

// The configuration with the bound printer's id and state and the store texts it prints.
nlohmann::json config(Ctx& ctx) {
  auto& sql = ctx.db();
  const auto store = ctx.store();
  auto out = config_json(read_config(sql, store));
  const auto printer = bound_printer(sql, store);
  out.emplace("printer_id", printer ? printer->id : 0);
  out.emplace("status", printer ? printer->status : 0);
  const auto texts = store_texts(sql, store);
  out.emplace("store_contact_mobile", texts.contact_mobile);
  out.emplace("store_address", texts.address);
  out.emplace("store_qrcode", texts.qrcode);
  return out;
}

}  // namespace korva::server::receipt
