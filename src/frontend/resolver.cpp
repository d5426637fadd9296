/*
 * Maps a request path to a response. The path is normalised to a relative key, then tried against
 * the active hot directory and after that the built-in table. In each source, extensionless keys
 * are routes that fall back to index.html.
 */
#include "frontend/resolver.hpp"

#include <utility>
#include <vector>

#include "frontend/file_io.hpp"
#include "frontend/mime.hpp"
#include "frontend/text.hpp"

namespace korva::frontend {
namespace {

constexpr std::string_view kIndex = "index.html";

}  // namespace

std::optional<std::string> normalise_request_path(std::string_view path) {
  std::string key;
  std::size_t pos = 0;
  bool any = false;
  // Looping up to pos == size also handles the final segment. Example: "/a//./b/" yields "a/b",
  // "/" yields "index.html", "/./" yields nothing (a bad request), and any ".." rejects the path.
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    any = true;
    if (part == ".") continue;
    if (part == "..") return std::nullopt;
    if (!key.empty()) key.push_back('/');
    key.append(part);
  }
  if (!any) return std::string(kIndex);
  if (key.empty()) return std::nullopt;
  return key;
}

bool has_extension(std::string_view key) { return extension_of(key).has_value(); }

std::optional<Response> serve_hot(const std::filesystem::path& version_dir, std::string_view key) {
  // A NUL byte would cut the name short at the system call: no such file can exist.
  if (key.find('\0') != std::string_view::npos) return std::nullopt;
  // Normalised keys carry no leading "/", which would make operator/ replace version_dir instead
  // of joining under it.
  const std::filesystem::path file = version_dir / std::filesystem::path(std::string(key));
  // Missing, a directory, unreadable, or gone since: no answer, the next source is tried.
  auto bytes = read_regular_file(file);
  if (!bytes) return std::nullopt;
  return build_response(std::move(*bytes), std::string(hot_mime_for(key)), key);
}

std::optional<Response> serve_builtin(const AssetTable& table, std::string_view key) {
  std::string text = to_utf8_lossy(key);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::string lookup = "/";
  // Backslashes become "/" first, so "assets\app.js" and "assets/app.js" find the same entry.
  lookup.append(to_utf8_lossy(percent_decode(text)));
  auto asset = table.get(lookup);
  if (!asset) return std::nullopt;
  std::string mime = asset->mime.empty() ? std::string(kOctetStream) : std::move(asset->mime);
  return build_response(std::move(asset->bytes), std::move(mime), key);
}

Resolver::Resolver(std::shared_ptr<const FrontendState> state, app::LogSink& log,
                   const app::Environment& env)
    : state_(std::move(state)), log_(log), env_(env) {}

Response Resolver::resolve(std::string_view request_path) const {
  const auto key = normalise_request_path(request_path);
  if (!key) return bad_request();

  // One copy of the active source is taken per request, so a concurrent set_active cannot switch
  // sources partway through.
  const std::optional<HotSource> hot = state_->active();

  if (*key == kIndex) {
    log_.write(std::string("提供 index.html（来源：") + (hot ? "热更" : "内置") + "）");
  } else if (env_.get(app::kEnvLogRequests)) {
    log_.write("请求 " + *key);
  }

  // Example: "settings/profile", missing in both sources, gets index.html, while a missing
  // "app.js" gets not_found.
  const bool route = !has_extension(*key);
  if (hot) {
    if (auto response = serve_hot(hot->dir, *key)) return std::move(*response);
    if (route) {
      if (auto response = serve_hot(hot->dir, kIndex)) return std::move(*response);
    }
  }
  const AssetTable& table = state_->builtin_assets();
  if (auto response = serve_builtin(table, *key)) return std::move(*response);
  if (route) {
    if (auto response = serve_builtin(table, kIndex)) return std::move(*response);
  }
  return not_found(*key, hot.has_value());
}

}  // namespace korva::frontend
