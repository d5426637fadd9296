#pragma once
// Files served as they are: the built interface (with the single-page fallback to
// index.html) and the update files under /desktop/. Paths come from the network, so the
// resolver accepts only plain names inside the root.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva::server {

// "/assets/app.js" -> <root>/assets/app.js when every segment is a plain name (no "..",
// ".", empty, hidden, backslash, NUL or control characters after percent-decoding) and the
// file exists. nullopt otherwise.
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root,
                                                    std::string_view url_path);

// Whether a miss on `url_path` should be answered with index.html (an interface route
// rather than a missing asset): the last segment has no extension.
bool wants_index_fallback(std::string_view url_path);

std::string_view mime_for(const std::filesystem::path& file);

}  // namespace korva::server
