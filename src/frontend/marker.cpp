/*
 * Reads versions from JSON: the built-in one from a table entry, the hot one from the marker file.
 * The marker is accepted only when it is UTF-8, names a usable directory, and that directory holds
 * a regular index.html.
 */
#include "frontend/marker.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "frontend/file_io.hpp"
#include "frontend/text.hpp"

namespace korva::frontend {

std::optional<std::string> parse_version_member(std::string_view json_text) {
  // With exceptions off, invalid text gives a discarded value, which is not an object, so bad JSON
  // simply yields nothing.
  const auto doc = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("version");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Example: "1.4.0" passes, while "", ".." and "a/b" fail, so the version always names exactly one
// entry directly under the hot-update root.
bool is_usable_version_dir_name(std::string_view version) {
  return !version.empty() && version != "." && version != ".." &&
         version.find('/') == std::string_view::npos &&
         version.find('\0') == std::string_view::npos;
}

std::string read_builtin_version(const AssetTable& table) {
  const auto asset = table.get("/version.json");
  if (!asset) return "0";
  const std::string_view text(reinterpret_cast<const char*>(asset->bytes.data()),
                              asset->bytes.size());
  return parse_version_member(text).value_or("0");
}

std::optional<HotSource> read_hot_source(const std::filesystem::path& hot_root) {
  const auto bytes = read_regular_file(hot_root / kMarkerFile);
  if (!bytes) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return std::nullopt;
  auto version = parse_version_member(text);
  if (!version || !is_usable_version_dir_name(*version)) return std::nullopt;
  HotSource source{*version, hot_root / *version};
  std::error_code ec;
  // The error_code overload reports a failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(source.dir / "index.html", ec)) return std::nullopt;
  return source;
}

}  // namespace korva::frontend
