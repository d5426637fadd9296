/*
 * Maps file content and stored-upload extensions onto a fixed table of four ImageType values.
 */
#include "platform/image_type.hpp"

#include <array>

namespace korva::server {
namespace {

constexpr ImageType kPng{"png", "image/png"};
constexpr ImageType kJpeg{"jpg", "image/jpeg"};
constexpr ImageType kGif{"gif", "image/gif"};
constexpr ImageType kWebp{"webp", "image/webp"};
constexpr std::array<ImageType, 4> kAll{kPng, kJpeg, kGif, kWebp};

// The size check comes first, so substr never reads past the end; `at` lets a signature be matched
// at an offset.
bool starts(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

}  // namespace

// Tests run in table order and the first match wins; anything unrecognised gives nullopt.
std::optional<ImageType> sniff_image(std::string_view bytes) {
  using namespace std::string_view_literals;
  // PNG: signature, then an IHDR chunk.
  if (starts(bytes, "\x89PNG\r\n\x1a\n"sv) && starts(bytes, "IHDR"sv, 12)) return kPng;
  // JPEG: SOI followed by a marker.
  if (bytes.size() >= 4 && starts(bytes, "\xff\xd8\xff"sv)) return kJpeg;
  if ((starts(bytes, "GIF87a"sv) || starts(bytes, "GIF89a"sv)) && bytes.size() >= 13) return kGif;
  // The WEBP marker sits at offset 8, after the RIFF header's size field.
  if (starts(bytes, "RIFF"sv) && starts(bytes, "WEBPVP8"sv, 8)) return kWebp;
  return std::nullopt;
}

// An exact, case-sensitive match: "jpg" is found, but "jpeg" and "PNG" are not.
std::optional<ImageType> image_type_for_extension(std::string_view extension) {
  for (const auto& type : kAll) {
    if (type.extension == extension) return type;
  }
  return std::nullopt;
}

}  // namespace korva::server
