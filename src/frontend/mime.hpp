#pragma once
// MIME types for the two sources of the interface.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korva::frontend {

inline constexpr std::string_view kOctetStream = "application/octet-stream";

// The extension of the last path component: the text after its last ".", when that "." is not
// the component's first character. Nothing when there is no such ".". A name ending in "."
// has an empty extension.
std::optional<std::string_view> extension_of(std::string_view path);

// Type of a hot-source file by its extension, ignoring case: the rows the interface relies on
// first, then the common mime.types mapping; "application/octet-stream" for no, an empty, a
// non-UTF-8 or an unknown extension.
std::string_view hot_mime_for(std::string_view path);

// The type that a content signature at the start of `bytes` names, if any. A signature that
// only says "text" gives "text/plain".
std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> bytes);

// Type of a built-in entry: the content signature decides (never for names ending in ".svg");
// a plain-text signature or none leaves it to the name's extension by the built-in table.
std::string builtin_mime_for(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace korva::frontend
