#include "core/envelope.hpp"

namespace korva::server {

std::string envelope_ok(const nlohmann::json& data) {
  // The same bytes as dumping {"code", "data", "msg"} (keys in sorted order), without
  // copying `data` into a new object first: a page of records is dumped once.
  // Replace, never throw, on text that is not UTF-8.
  std::string out = R"({"code":0,"data":)";
  out += data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += R"(,"msg":"ok"})";
  return out;
}

std::string envelope_error(ErrorCode code, std::string_view message) {
  nlohmann::json envelope = {{"code", static_cast<int>(code)}, {"msg", message}, {"data", nullptr}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korva::server
