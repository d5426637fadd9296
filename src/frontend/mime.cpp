/*
 * Decides MIME types for the two asset sources. Hot-source files are typed by lower-cased
 * extension, searching the interface rows first and the general table second. Built-in entries are
 * typed first by leading content signatures, then by a smaller, case-sensitive extension table
 * that defaults to text/html. Every row array must stay sorted by extension in ascending byte
 * order, because find_sorted relies on lower_bound.
 */
#include "frontend/mime.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "frontend/text.hpp"

namespace korva::frontend {
namespace {

struct ExtType {
  std::string_view ext;
  std::string_view type;
};

// The rows the interface relies on; they win over the general mapping.
constexpr std::array kInterfaceRows = {
    ExtType{"css", "text/css"},
    ExtType{"gif", "image/gif"},
    ExtType{"htm", "text/html"},
    ExtType{"html", "text/html"},
    ExtType{"ico", "image/x-icon"},
    ExtType{"jpeg", "image/jpeg"},
    ExtType{"jpg", "image/jpeg"},
    ExtType{"js", "text/javascript"},
    ExtType{"json", "application/json"},
    ExtType{"map", "text/plain"},
    ExtType{"mjs", "application/javascript"},
    ExtType{"mp3", "audio/mpeg"},
    ExtType{"png", "image/png"},
    ExtType{"svg", "image/svg+xml"},
    ExtType{"ttf", "font/ttf"},
    ExtType{"txt", "text/plain"},
    ExtType{"wasm", "application/wasm"},
    ExtType{"wav", "audio/wav"},
    ExtType{"webmanifest", "application/manifest+json"},
    ExtType{"webp", "image/webp"},
    ExtType{"woff", "application/font-woff"},
    ExtType{"woff2", "font/woff2"},
};

// Rows generated into mime_types_table.inc. They must be sorted by ext like the arrays here, and
// an extension found in kInterfaceRows never reaches them.
constexpr ExtType kMimeTypes[] = {
#include "frontend/mime_types_table.inc"
};

// The built-in table's extension rows; any other extension gives text/html.
constexpr std::array kBuiltinRows = {
    ExtType{"bin", "application/octet-stream"},
    ExtType{"css", "text/css"},
    ExtType{"csv", "text/csv"},
    ExtType{"html", "text/html"},
    ExtType{"ico", "image/vnd.microsoft.icon"},
    ExtType{"js", "text/javascript"},
    ExtType{"json", "application/json"},
    ExtType{"jsonld", "application/ld+json"},
    ExtType{"mjs", "text/javascript"},
    ExtType{"mp4", "video/mp4"},
    ExtType{"rtf", "application/rtf"},
    ExtType{"svg", "image/svg+xml"},
    ExtType{"txt", "text/plain"},
};

// lower_bound finds the first row not below ext, and only an exact match counts, so "jso" against
// rows js and json yields nothing. An unsorted array silently misses rows.
template <typename Range>
std::optional<std::string_view> find_sorted(const Range& rows, std::string_view ext) {
  const auto it =
      std::lower_bound(std::begin(rows), std::end(rows), ext,
                       [](const ExtType& row, std::string_view key) { return row.ext < key; });
  if (it != std::end(rows) && it->ext == ext) return it->type;
  return std::nullopt;
}

// Only ASCII A–Z are lowered; other bytes pass unchanged, so "App.JS" matches the "js" row.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A span too short to hold the whole signature at offset gives false instead of reading past its
// end.
bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view sig) {
  if (bytes.size() < offset + sig.size()) return false;
  return std::memcmp(bytes.data() + offset, sig.data(), sig.size()) == 0;
}

using namespace std::string_view_literals;

// ISO base media files: the brand after "ftyp" names the kind.
std::optional<std::string_view> sniff_ftyp(std::span<const std::uint8_t> bytes) {
  if (!starts_with(bytes, 4, "ftyp")) return std::nullopt;
  if (starts_with(bytes, 8, "avif") || starts_with(bytes, 8, "avis")) return "image/avif";
  if (starts_with(bytes, 8, "heic") || starts_with(bytes, 8, "heix")) return "image/heif";
  if (starts_with(bytes, 8, "M4A ")) return "audio/mp4";
  if (starts_with(bytes, 8, "qt  ")) return "video/quicktime";
  for (std::string_view brand :
       {"isom"sv, "iso2"sv, "mp41"sv, "mp42"sv, "avc1"sv, "dash"sv, "MSNV"sv, "M4V "sv}) {
    if (starts_with(bytes, 8, brand)) return "video/mp4";
  }
  return std::nullopt;
}

bool is_mp3_frame(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF &&
         (bytes[1] == 0xFB || bytes[1] == 0xF3 || bytes[1] == 0xF2);
}

}  // namespace

// Example: "/assets/app.min.js" gives "js". "/.gitignore" gives nothing because the dot starts the
// name, and "/a.b/readme" gives nothing because only the last component is searched. "/x." gives
// an empty view.
std::optional<std::string_view> extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view hot_mime_for(std::string_view path) {
  const auto ext = extension_of(path);
  if (!ext || ext->empty() || !is_valid_utf8(*ext)) return kOctetStream;
  const std::string lower = ascii_lower(*ext);
  if (auto type = find_sorted(kInterfaceRows, lower)) return *type;
  if (auto type = find_sorted(kMimeTypes, lower)) return *type;
  return kOctetStream;
}

std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> bytes) {
  // Checks run in order and the first match wins. A RIFF file is told apart by bytes 8 to 11, and
  // an unrecognised RIFF falls through to the later checks.
  if (starts_with(bytes, 0, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with(bytes, 0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(bytes, 0, "GIF87a") || starts_with(bytes, 0, "GIF89a")) return "image/gif";
  if (starts_with(bytes, 0, "RIFF")) {
    if (starts_with(bytes, 8, "WEBP")) return "image/webp";
    if (starts_with(bytes, 8, "WAVE")) return "audio/x-wav";
    if (starts_with(bytes, 8, "AVI ")) return "video/x-msvideo";
  }
  // The sv suffix keeps embedded NUL bytes in the signature; a plain literal turned into a
  // string_view would stop at the first NUL and compare fewer bytes.
  if (starts_with(bytes, 0, "\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (starts_with(bytes, 0, "BM") && starts_with(bytes, 6, "\x00\x00\x00\x00"sv)) {
    return "image/bmp";
  }
  if (starts_with(bytes, 0, "II*\x00"sv) || starts_with(bytes, 0, "MM\x00*"sv)) {
    return "image/tiff";
  }
  if (auto media = sniff_ftyp(bytes)) return media;
  if (starts_with(bytes, 0, "ID3") || is_mp3_frame(bytes)) return "audio/mpeg";
  if (starts_with(bytes, 0, "OggS")) return "audio/ogg";
  if (starts_with(bytes, 0, "fLaC")) return "audio/x-flac";
  if (starts_with(bytes, 0, "\x1A\x45\xDF\xA3")) return "video/webm";
  if (starts_with(bytes, 0, "wOFF")) return "font/woff";
  if (starts_with(bytes, 0, "wOF2")) return "font/woff2";
  if (starts_with(bytes, 0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts_with(bytes, 0, "OTTO")) return "font/otf";
  if (starts_with(bytes, 0, "%PDF-")) return "application/pdf";
  if (starts_with(bytes, 0, "PK\x03\x04")) return "application/zip";
  if (starts_with(bytes, 0, "\x1F\x8B")) return "application/gzip";
  // The literal is split so that the escape does not absorb the following letter, which is a hex
  // digit, into one character.
  if (starts_with(bytes, 0,
                  "\x00"
                  "asm"sv))
    return "application/wasm";
  // Byte-order marks say only that the content is text, so they map to text/plain, which
  // builtin_mime_for passes over in favour of the extension.
  if (starts_with(bytes, 0, "\xEF\xBB\xBF") || starts_with(bytes, 0, "\xFF\xFE") ||
      starts_with(bytes, 0, "\xFE\xFF")) {
    return "text/plain";
  }
  return std::nullopt;
}

std::string builtin_mime_for(std::span<const std::uint8_t> bytes, std::string_view name) {
  // The .svg test is case-sensitive. Sniffing is skipped for such names, so the type comes from
  // the extension row.
  const bool is_svg = name.size() >= 4 && name.substr(name.size() - 4) == ".svg";
  if (!is_svg) {
    if (auto type = sniff_mime(bytes); type && *type != "text/plain") return std::string(*type);
  }
  // Example: "/app.js" with no signature uses the table and "/LICENSE" gets
  // application/octet-stream. "/page.xyz" gets text/html, and so does "/APP.JS" when its bytes
  // match no signature, because this lookup is case-sensitive.
  const auto ext = extension_of(name);
  if (!ext) return std::string(kOctetStream);
  if (auto type = find_sorted(kBuiltinRows, *ext)) return std::string(*type);
  return "text/html";
}

}  // namespace korva::frontend
