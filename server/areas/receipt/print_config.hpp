#pragma once
// The store's print configuration, kept as the store setting "printer": how receipts print
// (locally or on the bound cloud printer) and what they show.
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/fields.hpp"
#include "core/scope.hpp"

namespace korva::server::receipt {

inline constexpr const char* kLocal = "local";
inline constexpr const char* kCloud = "cloud";

struct PrintConfig {
  std::string print_mode = kLocal;
  bool auto_print = false;
  std::string name;     // the receipt's title line
  std::string endnote;  // the closing line
  bool phone = true;
  bool address = true;
  bool operator_name = true;  // `operator` on the wire
  bool qrcode = true;
  bool barcode = true;
  bool member_name = true;
  bool member_mobile = true;
};

// The configuration in force: the stored one over the defaults (a stored copy lacking a
// field, or holding a value of the wrong type, keeps that field's default).
PrintConfig read_config(soci::session& sql, const StoreScope& store);
void write_config(soci::session& sql, const StoreScope& store, const PrintConfig& config,
                  std::int64_t now);

// The whole record of the form: a missing mode is "local", missing texts empty, missing
// switches off. Throws ApiError (400) naming the key that breaks its rule.
PrintConfig read_config_form(const Fields& in);

// The stored fields (booleans as JSON booleans).
nlohmann::json config_json(const PrintConfig& config);

}  // namespace korva::server::receipt
