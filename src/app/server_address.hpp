#pragma once
// The store server the interface talks to, chosen per machine at run time instead of the
// address the interface was built with. In order of precedence:
//   1. the command line: --server-url URL (or --server-url=URL);
//   2. the environment: KORVA_DESKTOP_SERVER_URL;
//   3. the stored setting: "server_address" in <config dir>/settings.json, written by the
//      login screen's "服务器地址" dialog through server_address_set;
//   4. none: the interface uses its built-in base.
// Addresses are "http://host[:port]" or "https://host[:port]": no user, path, query or
// fragment (a trailing "/" is dropped). The server must allow the origin app://localhost
// (korva-server always does).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/env.hpp"
#include "korva/result.hpp"

namespace korva::app {

inline constexpr const char* kEnvServerUrl = "KORVA_DESKTOP_SERVER_URL";
inline constexpr std::string_view kServerUrlOption = "--server-url";

// The checked, normalised form of `text` (scheme and host in lower case, default ports
// dropped), or the Chinese reason it is refused.
korva::Result<std::string> normalize_server_address(std::string_view text);

// The shell's settings file: $XDG_CONFIG_HOME (when absolute) or $HOME/.config, joined with
// the application identifier and "settings.json"; nothing when neither can be determined.
std::optional<std::filesystem::path> settings_file(const Environment& env,
                                                   std::string_view identifier);

// The stored address; nothing when the file, the key or a valid value is missing.
std::optional<std::string> load_server_address(const std::filesystem::path& file);

// Stores `address` (already normalised), or removes it when nothing; other settings in the
// file stay. Written to a temporary file and renamed, so a crash leaves the old file whole.
korva::Status store_server_address(const std::filesystem::path& file,
                                   const std::optional<std::string>& address);

struct ServerAddress {
  std::optional<std::string> address;  // the one in effect; nothing: the built-in base
  std::string source;                  // "command-line", "environment", "setting" or ""
  std::optional<std::string> stored;   // the stored setting, whatever overrides it
};

// The address in effect. An override that is not a valid address is ignored (and reported
// once at start by the caller).
ServerAddress effective_server_address(const std::optional<std::string>& command_line,
                                       const Environment& env,
                                       const std::optional<std::filesystem::path>& file);

// The value of --server-url in `argv`, if given.
std::optional<std::string> server_url_argument(int argc, const char* const* argv);

}  // namespace korva::app
