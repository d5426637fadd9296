#pragma once
// Image types recognised by their content signature (never by name or declared type).
#include <optional>
#include <string_view>

namespace korva::server {

struct ImageType {
  std::string_view extension;  // "png"
  std::string_view mime;       // "image/png"
};

std::optional<ImageType> sniff_image(std::string_view bytes);

// Type of a stored upload by its extension (our own names only).
std::optional<ImageType> image_type_for_extension(std::string_view extension);

}  // namespace korva::server
