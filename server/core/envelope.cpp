#include "core/envelope.hpp"

namespace korva::server {

std::string envelope_ok(const nlohmann::json& data) {
  nlohmann::json envelope = {{"code", 0}, {"msg", "ok"}, {"data", data}};
  // Replace, never throw, on text that is not UTF-8.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string envelope_error(ErrorCode code, std::string_view message) {
  nlohmann::json envelope = {{"code", static_cast<int>(code)}, {"msg", message}, {"data", nullptr}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korva::server
