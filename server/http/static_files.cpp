/*
 * Maps request paths onto files under a root directory and picks a content type. resolve_static
 * percent-decodes each slash-separated segment, rejects any that is not plain, and appends the
 * rest to the root. It then answers only an existing regular file. wants_index_fallback and
 * mime_for look only at the last segment or extension.
 */
#include "http/static_files.hpp"

#include <array>
#include <system_error>
#include <utility>

namespace korva::server {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it, so a trailing "%4" makes the whole path undecodable
    // rather than being kept literally.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool plain_segment(std::string_view segment) {
  // Runs after decoding. "%2e%2e" becomes ".." and fails the leading-dot rule, "%2F" becomes a '/'
  // refused below, and NUL counts among the control bytes.
  if (segment.empty() || segment.front() == '.' || segment.size() > 255) return false;
  for (const char c : segment) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == '/') return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root,
                                                    std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::filesystem::path file = root;
  std::size_t at = 1;
  bool any = false;
  // One segment per pass. For "/assets/app.js", at goes 1 → 8 → 15 and file ends as
  // root/assets/app.js. An empty segment between slashes ("//") decodes to "" and fails
  // plain_segment.
  while (at <= url_path.size()) {
    auto end = url_path.find('/', at);
    if (end == std::string_view::npos) end = url_path.size();
    const auto raw = url_path.substr(at, end - at);
    at = end + 1;
    if (raw.empty() && end == url_path.size()) break;  // trailing slash
    const auto segment = percent_decode(raw);
    if (!segment || !plain_segment(*segment)) return std::nullopt;
    file /= *segment;
    any = true;
  }
  std::error_code ec;
  // "/" appends no segment, so any stays false and the root directory itself is never answered.
  // The error_code overload keeps a failed status query from throwing.
  if (!any || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

bool wants_index_fallback(std::string_view url_path) {
  // "/members/42" ends in "42" and falls back to index.html, but "/assets/app.js" does not.
  const auto slash = url_path.rfind('/');
  const auto last = slash == std::string_view::npos ? url_path : url_path.substr(slash + 1);
  return last.find('.') == std::string_view::npos;
}

std::string_view mime_for(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
      {".sig", "text/plain; charset=utf-8"},
      {".zip", "application/zip"},
      {".gz", "application/gzip"},
      {".wasm", "application/wasm"},
  }};
  // extension() keeps the dot and only the last suffix, so "bundle.tar.gz" matches ".gz". Matching
  // is case-sensitive, so ".PNG" gets octet-stream.
  const auto extension = file.extension().string();
  for (const auto& [ext, mime] : kTypes) {
    if (ext == extension) return mime;
  }
  return "application/octet-stream";
}

}  // namespace korva::server
