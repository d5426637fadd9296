#pragma once
// Answers each request of the `app` scheme from the active hot source or the built-in table.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/asset_table.hpp"
#include "frontend/frontend_state.hpp"
#include "frontend/response.hpp"

namespace korva::frontend {

// The normalised key of a request path: leading "/"s stripped ("" becomes "index.html"),
// empty and "." components dropped, the rest joined with "/". Nothing when a ".." component
// makes the request unsafe or no component is left. Percent-escapes are kept as received.
std::optional<std::string> normalise_request_path(std::string_view path);

// True when the last component of `key` has an extension (see extension_of).
bool has_extension(std::string_view key);

// The file `key` under a hot source's version directory, typed by its extension; nothing
// when it is not a regular file or cannot be read.
std::optional<Response> serve_hot(const std::filesystem::path& version_dir, std::string_view key);

// The built-in entry for `key` (percent-escapes decoded, "\" read as "/"); nothing when the
// table has no such entry.
std::optional<Response> serve_builtin(const AssetTable& table, std::string_view key);

class Resolver {
 public:
  Resolver(std::shared_ptr<const FrontendState> state, app::LogSink& log,
           const app::Environment& env);

  // Request resolution for one request path (the URI path without query, as received).
  // Safe to call from any number of threads at once.
  [[nodiscard]] Response resolve(std::string_view request_path) const;

 private:
  std::shared_ptr<const FrontendState> state_;
  app::LogSink& log_;
  const app::Environment& env_;
};

}  // namespace korva::frontend
