/*
 * Turns the JSON arguments of a bridge call into typed values, with error texts in a fixed
 * wording. Every accessor goes through find, which treats a null argument value as having no keys
 * and fails only for any other non-object. Each accessor then decides whether a missing key is an
 * error. describe, invalid_type and invalid_value build the detail text, and invalid_arg_text
 * wraps it with the key and command names.
 */
#include "platform/command_args.hpp"

#include <limits>

namespace korva::platform {
namespace {

// How the JSON reader names a value it did not expect: "integer `-1`", "string \"x\"".
std::string describe(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  // Serialised only when needed, with invalid UTF-8 replaced so that describing a bad string
  // cannot throw.
  const auto text = [&] {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return "boolean `" + text() + "`";
    case Type::number_integer:
    case Type::number_unsigned:
      return "integer `" + text() + "`";
    case Type::number_float:
      return "floating point `" + text() + "`";
    case Type::string:
      // The dump of a string includes its quotes, giving e.g. string "x".
      return "string " + text();
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
    case Type::discarded:
      break;
  }
  return "unknown value";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

// An integer within [0, max]; the failure detail otherwise.
std::optional<std::string> check_unsigned(const nlohmann::json& value, std::uint64_t max,
                                          std::string_view expected, std::uint64_t& out) {
  // E.g. 300 checked against 255 gives "invalid value: integer `300`, expected u8"; a float such
  // as 1.5 reaches the last line as "invalid type: floating point `1.5`, expected u8".
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    if (out > max) return invalid_value(value, expected);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    // Only negative integers are stored signed.
    return invalid_value(value, expected);
  }
  return invalid_type(value, expected);
}

}  // namespace

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command `" + std::string(command) + "` missing required key `" + std::string(key) + "`";
}

std::string invalid_arg_text(std::string_view command, std::string_view key,
                             std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

CommandArgs::CommandArgs(std::string_view command, const nlohmann::json& args)
    : command_(command), args_(args) {}

Result<const nlohmann::json*> CommandArgs::find(std::string_view key) const {
  // The page sent no arguments: every key reads as missing, so required keys fail with the
  // missing-key text and optional ones come back empty.
  if (args_.is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (!args_.is_object()) {
    return fail(
        invalid_arg_text(command_, key, invalid_type(args_, "an object of named arguments")));
  }
  const auto it = args_.find(key);
  if (it == args_.end()) return static_cast<const nlohmann::json*>(nullptr);
  // Points into args_, so it stays valid only while the JSON value given to the constructor lives.
  return &*it;
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (*found == nullptr) return fail(missing_key_text(command_, key));
  std::uint64_t value = 0;
  if (auto problem =
          check_unsigned(**found, std::numeric_limits<std::uint32_t>::max(), "u32", value)) {
    return fail(invalid_arg_text(command_, key, *problem));
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::vector<std::uint8_t>> CommandArgs::bytes(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (*found == nullptr) return fail(missing_key_text(command_, key));
  const nlohmann::json& array = **found;
  if (!array.is_array()) {
    return fail(invalid_arg_text(command_, key, invalid_type(array, "a sequence of u8")));
  }
  std::vector<std::uint8_t> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    std::uint64_t value = 0;
    if (auto problem = check_unsigned(array[i], 255, "u8", value)) {
      // The first bad item stops decoding and is named by index, e.g. "invalid value: integer
      // `256`, expected u8 (item 3)".
      return fail(invalid_arg_text(command_, key, *problem + " (item " + std::to_string(i) + ")"));
    }
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return out;
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (*found == nullptr) return fail(missing_key_text(command_, key));
  if (!(*found)->is_string()) {
    return fail(invalid_arg_text(command_, key, invalid_type(**found, "a string")));
  }
  return (*found)->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  // An explicit null is treated the same as a missing key.
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
  if (!(*found)->is_string()) {
    return fail(invalid_arg_text(command_, key, invalid_type(**found, "a string or null")));
  }
  return std::optional<std::string>((*found)->get<std::string>());
}

}  // namespace korva::platform
