// The minisign public-key and signature readers, and a check with whatever they accept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "selfupdate/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto key = korva::selfupdate::parse_public_key(text);
  const auto signature = korva::selfupdate::parse_signature(text);
  // The verify call is reached only when the same text reads both as a key and as a signature.
  if (key && signature) (void)korva::selfupdate::verify(*key, *signature, text);
  if (signature) {
    // Copying the signature's key id lets the id comparison pass, so the Ed25519 checks run on the
    // first half of the input.
    korva::selfupdate::PublicKey zero{};
    zero.key_id = signature->key_id;
    (void)korva::selfupdate::verify(zero, *signature, text.substr(0, size / 2));
  }
  return 0;
}
