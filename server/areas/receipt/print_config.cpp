/*
 * Converts the store's print configuration between the stored "printer" setting, the incoming form
 * and the JSON answer. One table maps wire keys to PrintConfig members, so reading the setting,
 * reading the form and writing JSON all cover the same seven switches in the same order.
 * read_config lays each stored field of the right type over the defaults. read_config_form builds
 * a full record in which anything absent is off or empty. write_config stores exactly what
 * config_json produces.
 */
#include "areas/receipt/print_config.hpp"

#include <array>
#include <utility>

#include "areas/store/store_settings.hpp"
#include "core/api_error.hpp"

namespace korva::server::receipt {
namespace {

constexpr const char* kSetting = "printer";
// These character limits for the title and the closing line are passed as max_chars to the form
// reader.
constexpr std::size_t kMaxName = 32;
constexpr std::size_t kMaxEndnote = 64;

// The switches with their wire keys, in the order the answer lists them.
std::array<std::pair<const char*, bool PrintConfig::*>, 7> switches() {
  return {{{"phone", &PrintConfig::phone},
           {"address", &PrintConfig::address},
           {"operator", &PrintConfig::operator_name},
           {"qrcode", &PrintConfig::qrcode},
           {"barcode", &PrintConfig::barcode},
           {"member_name", &PrintConfig::member_name},
           {"member_mobile", &PrintConfig::member_mobile}}};
}

// The flag is left as it was when the key is absent or not a JSON boolean, which is how a stored
// field keeps its default.
void stored_flag(const nlohmann::json& value, const char* key, bool& out) {
  const auto it = value.find(key);
  if (it != value.end() && it->is_boolean()) out = it->get<bool>();
}

void stored_text(const nlohmann::json& value, const char* key, std::string& out) {
  const auto it = value.find(key);
  if (it != value.end() && it->is_string()) out = it->get<std::string>();
}

}  // namespace

PrintConfig read_config(soci::session& sql, const StoreScope& store) {
  PrintConfig config;
  const auto value = store::get_setting(sql, store, kSetting);
  if (!value || !value->is_object()) return config;
  // The mode is read into a copy and adopted only if it is one of the two known modes, so a stored
  // "usb" leaves the default "local".
  std::string mode = config.print_mode;
  stored_text(*value, "print_mode", mode);
  if (mode == kLocal || mode == kCloud) config.print_mode = mode;
  stored_flag(*value, "auto_print", config.auto_print);
  stored_text(*value, "name", config.name);
  stored_text(*value, "endnote", config.endnote);
  for (const auto& [key, member] : switches()) stored_flag(*value, key, config.*member);
  return config;
}

void write_config(soci::session& sql, const StoreScope& store, const PrintConfig& config,
                  std::int64_t now) {
  store::put_setting(sql, store, kSetting, config_json(config), now);
}

PrintConfig read_config_form(const Fields& in) {
  PrintConfig config;
  // An absent or empty mode becomes local; any other value besides local and cloud is refused.
  config.print_mode = in.text("print_mode", {.max_chars = 8, .label = "打印方式"}).value_or("");
  if (config.print_mode.empty()) config.print_mode = kLocal;
  if (config.print_mode != kLocal && config.print_mode != kCloud) {
    throw invalid("打印方式应为 local 或 cloud");
  }
  config.auto_print = in.flag("auto_print").value_or(false);
  config.name = in.text("name", {.max_chars = kMaxName, .label = "店铺名称"}).value_or("");
  config.endnote = in.text("endnote", {.max_chars = kMaxEndnote, .label = "店铺尾注"}).value_or("");
  for (const auto& [key, member] : switches()) config.*member = in.flag(key).value_or(false);
  return config;
}

nlohmann::json config_json(const PrintConfig& config) {
  nlohmann::json out = {{"print_mode", config.print_mode},
                        {"auto_print", config.auto_print},
                        {"name", config.name},
                        {"endnote", config.endnote}};
  for (const auto& [key, member] : switches()) out.emplace(key, config.*member);
  return out;
}

}  // namespace korva::server::receipt
