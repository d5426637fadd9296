#pragma once
// minisign public keys and signatures, checked with libsodium. Only the prehashed "ED"
// algorithm (Ed25519 over the BLAKE2b-512 digest of the file, minisign's default) is accepted;
// the legacy "Ed" form, which signs the whole file, is refused.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::selfupdate {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature ‖ trusted comment
};

// Reads the public key as built into the shell: the base64 text of the two-line minisign
// public-key file. The key line alone (base64 of "Ed" ‖ key id ‖ key) is accepted too.
Result<PublicKey> parse_public_key(std::string_view text);

// Reads a signature: the text of a .minisig file, or the base64 text of that file.
Result<Signature> parse_signature(std::string_view text);

// The BLAKE2b-512 digest of a file's bytes, fed piece by piece.
class Prehash {
 public:
  Prehash();
  void update(std::string_view bytes);
  [[nodiscard]] std::array<std::uint8_t, 64> finish();

 private:
  alignas(64) std::array<unsigned char, 384> state_{};
};

// Checks a signature of a file whose BLAKE2b-512 digest is `digest`: the key ids must match,
// the signature must be valid for the digest and the global signature for the trusted comment.
Status verify_prehashed(const PublicKey& key, const Signature& signature,
                        const std::array<std::uint8_t, 64>& digest);

// The same for bytes held in memory.
Status verify(const PublicKey& key, const Signature& signature, std::string_view bytes);

}  // namespace korva::selfupdate
