/*
 * Computes SHA-256 through an OpenSSL EVP context and prints it as lowercase hex. State owns the
 * context, and reset re-initialises it. The constructor and hex both call reset, so one Sha256 can
 * hash several inputs in turn.
 */
#include "hotupdate/sha256.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace korva::hotupdate {

struct Sha256::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
  void reset() {
    // EVP_MD_CTX_new can return null, so a null context is reported here as well. The constructor
    // then throws rather than yielding an object without a context.
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->reset(); }
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest, &length);
  state_->reset();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(std::size_t{length} * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: a byte 0xba gives "b" then "a".
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 0x0F]);
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hex();
}

bool sha256_matches(std::string_view expected, std::string_view actual_lower_hex) {
  if (expected.size() != actual_lower_hex.size()) return false;
  return std::equal(expected.begin(), expected.end(), actual_lower_hex.begin(), [](char a, char b) {
    // Only expected is folded to lower case, so an uppercase letter in actual_lower_hex never
    // matches.
    const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
    return lower == b;
  });
}

}  // namespace korva::hotupdate
