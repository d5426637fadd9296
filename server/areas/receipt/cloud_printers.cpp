/*
 * Reads and writes the single cloud printer row a store may have, and reads the store texts
 * printed on receipts. bound_printer reads the printer through a Query scoped to the store.
 * bind_printer upserts on store_id, so binding again overwrites the existing row and keeps its id.
 * store_texts reads the stores row that has the scope's id.
 */
#include "areas/receipt/cloud_printers.hpp"

#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::receipt {

std::optional<BoundPrinter> bound_printer(soci::session& sql, const StoreScope& store) {
  Query q("SELECT id, name, sn, status");
  q.from("cloud_printers", store);
  std::optional<BoundPrinter> found;
  // When no row comes back, found stays empty and callers treat the store as having no printer.
  for (const auto& raw : q.rows(sql)) {
    const RowReader r(raw);
    found = BoundPrinter{r.integer(0), r.text(1), r.text(2), r.integer(3)};
  }
  return found;
}

std::int64_t bind_printer(soci::session& sql, const StoreScope& store, const BoundPrinter& printer,
                          std::int64_t now) {
  long long store_id = store.store_id();
  long long status = printer.status;
  long long at = now;
  long long id = 0;
  // The :at value fills both created_at and updated_at. On a conflict only updated_at is taken
  // from it, so created_at keeps the time of the first binding, and RETURNING id answers the id of
  // the row that was kept.
  sql << "INSERT INTO cloud_printers (store_id, name, sn, status, created_at, updated_at) "
         "VALUES (:store, :name, :sn, :status, :at, :at) ON CONFLICT (store_id) DO UPDATE SET "
         "name = excluded.name, sn = excluded.sn, status = excluded.status, updated_at = "
         "excluded.updated_at RETURNING id",
      soci::use(store_id, "store"), soci::use(printer.name, "name"), soci::use(printer.sn, "sn"),
      soci::use(status, "status"), soci::use(at, "at"), soci::into(id);
  return id;
}

StoreTexts store_texts(soci::session& sql, const StoreScope& store) {
  long long store_id = store.store_id();
  StoreTexts texts;
  sql << "SELECT name, contact_mobile, address, qrcode FROM stores WHERE id = :id",
      soci::use(store_id, "id"), soci::into(texts.name), soci::into(texts.contact_mobile),
      soci::into(texts.address), soci::into(texts.qrcode);
  return texts;
}

}  // namespace korva::server::receipt
