#pragma once
// Secrets: random tokens and codes, SHA-256 of tokens, argon2id password hashes (libsodium).
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::server {

// Call once before any other function here (idempotent, thread-safe).
bool crypto_init();

std::string random_token();                    // 256 random bits, base64url without padding
std::string random_hex(std::size_t bytes);     // lower-case hex of `bytes` random bytes
std::string random_digits(std::size_t count);  // uniformly random decimal digits
std::uint32_t random_below(std::uint32_t bound);

std::string sha256_hex(std::string_view text);

korva::Result<std::string> hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

}  // namespace korva::server
