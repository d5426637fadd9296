#pragma once
// The cloud receipt printer bound to a store (at most one), and the store texts printed with
// the receipt (contact telephone, address, the text of the store's QR code).
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/scope.hpp"

namespace korva::server::receipt {

struct BoundPrinter {
  std::int64_t id = 0;
  std::string name{};
  std::string sn{};
  std::int64_t status = 0;  // 0 offline, 1 normal, 2 fault, as the driver last reported
};

std::optional<BoundPrinter> bound_printer(soci::session& sql, const StoreScope& store);
// Binds the printer (replacing the store's earlier one); answers its id.
std::int64_t bind_printer(soci::session& sql, const StoreScope& store, const BoundPrinter& printer,
                          std::int64_t now);

struct StoreTexts {
  std::string name;
  std::string contact_mobile;
  std::string address;
  std::string qrcode;
};
StoreTexts store_texts(soci::session& sql, const StoreScope& store);

}  // namespace korva::server::receipt
