// Manifest decoding never crashes, and an accepted manifest survives a round trip through
// the check's JSON answer unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hotupdate/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = korva::hotupdate::decode_manifest(text);
  if (!manifest) return 0;
  const auto again =
      korva::hotupdate::decode_manifest(korva::hotupdate::manifest_json(*manifest).dump());
  if (!again || again->version != manifest->version || again->url != manifest->url ||
      again->sha256 != manifest->sha256 || again->min_app_version != manifest->min_app_version ||
      again->notes != manifest->notes || again->published_at != manifest->published_at) {
    std::abort();
  }
  return 0;
}
