/*
 * Wraps libsodium for the server's secrets: random tokens, hex strings and digit codes from its
 * random generator, SHA-256 hex digests, and password hashing and checking in its pwhash string
 * format. Each function fills a fixed or sized buffer and converts it to std::string; crypto_init
 * must succeed before any other function here is used.
 */
#include "core/crypto.hpp"

#include <sodium.h>

#include <array>

namespace korva::server {

// sodium_init returns 1 when already initialised, which also counts as success here.
bool crypto_init() { return sodium_init() >= 0; }

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // The encoded length includes the terminating NUL; 32 bytes give 43 characters of text.
  std::array<char, sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)> text{};
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(text.data());
}

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // Two hex characters per byte plus the NUL that sodium_bin2hex writes; pop_back removes that
  // NUL.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  hex.pop_back();
  return hex;
}

std::string random_digits(std::size_t count) {
  std::string out;
  out.reserve(count);
  // randombytes_uniform(10) is uniform over 0–9, with no modulo bias, so each digit is equally
  // likely.
  for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('0' + randombytes_uniform(10));
  return out;
}

std::uint32_t random_below(std::uint32_t bound) { return randombytes_uniform(bound); }

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  // 32 digest bytes become 64 lower-case hex characters.
  return std::string(hex.data());
}

korva::Result<std::string> hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    // The interactive limits ask libsodium for memory; the failure is returned as a Result, not
    // thrown.
    return korva::fail("密码加密失败：内存不足");
  }
  return std::string(out.data());
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  const std::string hash(stored_hash);  // needs a terminated string
  // False both for a wrong password and for a stored string that is not a valid pwhash string.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace korva::server
