#include "areas/receipt/cloud_printers.hpp"
#include "areas/receipt/receipt.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"
#include "platform/cloud_printer.hpp"

namespace korva::server::receipt {

// Binds the store's cloud printer by its SN once the printer's service accepts it.
nlohmann::json printer_form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto name = in.required_text("name", {.max_chars = 32, .label = "名称"});
  const auto sn = in.required_text("sn", {.max_chars = 64, .label = "SN码"});
  const auto status = make_cloud_printer(ctx.settings().data_dir)->bind(sn);
  if (!status) throw refused(status.error());
  WriteTx tx(ctx.db(), ctx.dialect());
  bind_printer(tx.sql(), ctx.store(),
               {.name = name, .sn = sn, .status = static_cast<std::int64_t>(*status)}, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::receipt
