#pragma once
// Decoding the named arguments of a bridge call. Keys a command does not take are ignored;
// a command without arguments may be called with no object at all (null). Failures carry the
// shell's standard argument-error text naming the key and the command.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::platform {

// "command `c` missing required key `k`"
std::string missing_key_text(std::string_view command, std::string_view key);
// "invalid args `k` for command `c`: " + detail
std::string invalid_arg_text(std::string_view command, std::string_view key,
                             std::string_view detail);

class CommandArgs {
 public:
  // `args` is the value the page sent (null when it sent none).
  CommandArgs(std::string_view command, const nlohmann::json& args);

  // A required integer from 0 to 4294967295.
  [[nodiscard]] Result<std::uint32_t> u32(std::string_view key) const;
  // A required array of integers from 0 to 255.
  [[nodiscard]] Result<std::vector<std::uint8_t>> bytes(std::string_view key) const;
  // A required text.
  [[nodiscard]] Result<std::string> string(std::string_view key) const;
  // A text, null or missing (nothing).
  [[nodiscard]] Result<std::optional<std::string>> optional_string(std::string_view key) const;

 private:
  // The value under `key`; nothing when it is missing. Fails when the arguments are not an
  // object at all.
  [[nodiscard]] Result<const nlohmann::json*> find(std::string_view key) const;

  std::string command_;
  const nlohmann::json& args_;
};

}  // namespace korva::platform
