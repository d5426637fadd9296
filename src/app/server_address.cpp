/*
 * Checks and normalises store server addresses, keeps one in a JSON settings file and picks the
 * one in effect. normalize_server_address trims the text, checks the scheme, refuses paths, users
 * and bad hosts or ports, then lowercases the scheme and host and drops default ports.
 * load_server_address and effective_server_address run every stored or override text through it
 * again. read_settings turns a missing, unparsable or non-object file into an empty object, so
 * store_server_address rewrites the whole file and keeps the other keys. effective_server_address
 * tries the command line, then the environment, then the stored value.
 */
#include "app/server_address.hpp"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace korva::app {
namespace {

constexpr const char* kSettingKey = "server_address";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// A DNS name or IPv4 address: labels of letters, digits and '-', not starting or ending with
// '-', separated by single dots.
bool is_host_name(std::string_view host) {
  // 253 is the DNS name length limit, and a leading or trailing dot would make an empty label.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
  std::size_t label = 0;
  // Starting as '.' lets a leading '-' or a double dot fail through the same checks that apply
  // after a dot.
  char previous = '.';
  for (const char c : host) {
    if (!is_host_char(c)) return false;
    if (c == '.') {
      // This checks the label that just ended: an empty label (double dot), a label ending in '-',
      // or one longer than 63 characters.
      if (previous == '.' || previous == '-' || label > 63) return false;
      label = 0;
    } else {
      if (c == '-' && previous == '.') return false;
      ++label;
    }
    previous = c;
  }
  // The last label has no closing dot, so it is checked here: "a-.com" fails at the dot, and
  // "abc-" fails here.
  return previous != '-' && label <= 63;
}

bool is_ipv6_literal(std::string_view inside) {
  if (inside.size() < 2) return false;
  for (const char c : inside) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') return false;
  }
  return inside.find(':') != std::string_view::npos;
}

}  // namespace

korva::Result<std::string> normalize_server_address(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
    text.remove_suffix(1);
  if (text.empty()) return korva::fail("请输入服务器地址");
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return korva::fail("服务器地址需以 http:// 或 https:// 开头");
  }
  const std::string scheme = lower(text.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return korva::fail("服务器地址需以 http:// 或 https:// 开头");
  }
  std::string_view rest = text.substr(scheme_end + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find_first_of("/?#\\") != std::string_view::npos) {
    return korva::fail("服务器地址只写协议、主机和端口，不带路径");
  }
  if (rest.find('@') != std::string_view::npos) return korva::fail("服务器地址不能含用户名");
  std::string_view host = rest;
  std::string_view port;
  // For a bracketed IPv6 host the port must follow "]:" directly, so "[::1]8080" is refused.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos || !is_ipv6_literal(host.substr(1, close - 1))) {
      return korva::fail("服务器地址的主机名无效");
    }
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return korva::fail("服务器地址的主机名无效");
      port = host.substr(close + 2);
      if (port.empty()) return korva::fail("服务器地址的端口无效（1–65535）");
    }
    // The brackets stay in host, which makes the host-name check below skip it.
    host = host.substr(0, close + 1);
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (port.empty()) return korva::fail("服务器地址的端口无效（1–65535）");
  }
  if (host.empty() || (host.front() != '[' && !is_host_name(host))) {
    return korva::fail("服务器地址的主机名无效");
  }
  std::string out = scheme + "://" + lower(host);
  if (!port.empty()) {
    // Anything longer than five characters is refused before parsing, so value cannot overflow.
    // Leading zeros within five still pass: "08080" becomes ":8080".
    if (port.size() > 5) return korva::fail("服务器地址的端口无效（1–65535）");
    long value = 0;
    for (const char c : port) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
        return korva::fail("服务器地址的端口无效（1–65535）");
      }
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return korva::fail("服务器地址的端口无效（1–65535）");
    const bool default_port =
        (scheme == "http" && value == 80) || (scheme == "https" && value == 443);
    if (!default_port) out += ":" + std::to_string(value);
  }
  return out;
}

std::optional<std::filesystem::path> settings_file(const Environment& env,
                                                   std::string_view identifier) {
  std::filesystem::path base;
  // Only absolute paths count: a relative XDG_CONFIG_HOME falls back to HOME, and a relative HOME
  // gives nothing.
  if (auto xdg = env.get("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (auto home = env.get("HOME"); home && !home->empty() && home->front() == '/') {
    base = std::filesystem::path(*home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / std::string(identifier) / "settings.json";
}

namespace {

nlohmann::json read_settings(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  // With allow_exceptions false a parse error yields a non-object value instead of throwing, so
  // bad JSON, like a non-object document, reads as an empty object.
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  return doc.is_object() ? doc : nlohmann::json::object();
}

}  // namespace

std::optional<std::string> load_server_address(const std::filesystem::path& file) {
  const auto doc = read_settings(file);
  const auto it = doc.find(kSettingKey);
  // A non-string value, or one that no longer normalises, counts as absent.
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  auto address = normalize_server_address(it->get<std::string>());
  if (!address) return std::nullopt;
  return *address;
}

korva::Status store_server_address(const std::filesystem::path& file,
                                   const std::optional<std::string>& address) {
  // The current file is read first so other keys survive; an unreadable or corrupt file
  // contributes nothing and is replaced.
  auto doc = read_settings(file);
  if (address) {
    doc[kSettingKey] = *address;
  } else {
    doc.erase(kSettingKey);
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return korva::prefixed("保存设置失败：", ec.message());
  auto temp = file;
  // The process id in the temporary name keeps two processes from writing the same temporary file.
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << "\n";
    // close() comes before the check so that a failed final flush shows in the stream state.
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return korva::prefixed("保存设置失败：", "无法写入 " + temp.string());
    }
  }
  // rename replaces the target in one step, so a reader sees either the old file or the new one.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return korva::prefixed("保存设置失败：", ec.message());
  }
  return korva::ok_status();
}

ServerAddress effective_server_address(const std::optional<std::string>& command_line,
                                       const Environment& env,
                                       const std::optional<std::filesystem::path>& file) {
  ServerAddress out;
  // The stored value is loaded even when an override wins, so the caller can still show it.
  if (file) out.stored = load_server_address(*file);
  if (command_line) {
    // An override that fails to normalise falls through to the next source instead of failing.
    if (auto address = normalize_server_address(*command_line)) {
      out.address = *address;
      out.source = "command-line";
      return out;
    }
  }
  // An empty variable is treated as unset.
  if (auto value = env.get(kEnvServerUrl); value && !value->empty()) {
    if (auto address = normalize_server_address(*value)) {
      out.address = *address;
      out.source = "environment";
      return out;
    }
  }
  if (out.stored) {
    out.address = out.stored;
    out.source = "setting";
  }
  return out;
}

std::optional<std::string> server_url_argument(int argc, const char* const* argv) {
  std::optional<std::string> found;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Later occurrences replace earlier ones, and a final "--server-url" with no following
    // argument is ignored.
    if (arg == kServerUrlOption && i + 1 < argc) {
      found = argv[++i];
    } else if (arg.size() > kServerUrlOption.size() && arg.starts_with(kServerUrlOption) &&
               arg[kServerUrlOption.size()] == '=') {
      found = std::string(arg.substr(kServerUrlOption.size() + 1));
    }
  }
  return found;
}

}  // namespace korva::app
