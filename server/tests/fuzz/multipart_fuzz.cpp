// Multipart uploads: the first line is the Content-Type header, the rest the body. Decoding
// either yields files within the size bound or fails with ApiError; content sniffing and the
// upload store's name check accept anything without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/api_error.hpp"
#include "core/body_decoding.hpp"
#include "platform/image_type.hpp"
#include "platform/upload_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const auto content_type = input.substr(0, newline);
  const auto body =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  constexpr std::size_t kLimit = 4096;
  try {
    for (const auto& file : korva::server::decode_multipart(content_type, body, kLimit)) {
      if (file.bytes.size() > kLimit) __builtin_trap();
      (void)korva::server::sniff_image(file.bytes);
    }
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refused input
  }
  (void)korva::server::sniff_image(input);
  static const korva::server::UploadStore store("/nonexistent-korva-uploads");
  (void)store.find(input);
  return 0;
}
