// The client build manifest decoder and the version decision over any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "selfupdate/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* platform : {"linux-x86_64", "linux-aarch64"}) {
    const auto release = korva::selfupdate::parse_manifest(text, platform);
    if (release) (void)korva::selfupdate::decide(*release, "1.0.6");
  }
  return 0;
}
