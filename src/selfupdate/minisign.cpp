/*
 * Reads minisign public keys and signatures, and checks a file's BLAKE2b-512 digest with
 * libsodium's Ed25519. The parsers accept raw or base64-wrapped text. They cap input length and
 * require exact decoded sizes before copying fixed-width fields. Prehash keeps libsodium's hash
 * state in a buffer inside the object, so a digest can be built chunk by chunk during a download.
 * Both verify functions start libsodium once before use.
 */
#include "selfupdate/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace korva::selfupdate {
namespace {

// The header sizes Prehash's buffer without including sodium.h, so this guards that the real state
// fits.
static_assert(sizeof(crypto_generichash_state) <= 384, "Prehash state buffer too small");

bool sodium_ready() {
  // The static is initialized once, even across threads. sodium_init returns 1 when it was already
  // initialized, hence the >= 0 test.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // An upper bound on the decoded size: 56 characters give room for 45 bytes, enough for a 42-byte
  // key.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // The end pointer must reach the end of the input, so trailing characters that are not base64
  // fail the decode instead of being silently dropped.
  if (text.empty() ||
      sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Splits on '\n' and drops one trailing '\r'. A final newline adds no empty last line, but
// "a\n\nb" keeps its empty middle line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
  std::memcpy(out.data(), from.data(), N);
}

Result<PublicKey> decode_key_line(std::string_view line) {
  const auto raw = base64_decode(trim(line));
  // Layout: 2 algorithm bytes, 8 key-id bytes, 32 key bytes, 42 in all.
  if (!raw || raw->size() != 42) return fail("公钥格式无效");
  if (raw->substr(0, 2) != "Ed") return fail("公钥算法不受支持");
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  text = trim(text);
  if (text.size() > 4096) return fail("公钥格式无效");
  // The key line alone.
  if (auto key = decode_key_line(text)) return key;
  const auto file = base64_decode(text);
  if (!file) return fail("公钥格式无效");
  const auto file_lines = lines(*file);
  if (file_lines.size() < 2 || !starts_with(file_lines[0], kUntrusted)) {
    return fail("公钥格式无效");
  }
  return decode_key_line(file_lines[1]);
}

Result<Signature> parse_signature(std::string_view text) {
  text = trim(text);
  if (text.size() > 65536) return fail("签名格式无效");
  std::string decoded;
  // Text that does not open with the untrusted comment is taken as base64 of the whole file.
  // `decoded` must outlive `text` because the view and the lines point into it.
  if (!starts_with(text, kUntrusted)) {
    auto file = base64_decode(text);
    if (!file) return fail("签名格式无效");
    decoded = std::move(*file);
    text = decoded;
  }
  const auto sig_lines = lines(text);
  // Expected order: untrusted comment, signature, trusted comment, global signature; extra lines
  // are ignored.
  if (sig_lines.size() < 4 || !starts_with(sig_lines[0], kUntrusted) ||
      !starts_with(sig_lines[2], kTrusted)) {
    return fail("签名格式无效");
  }
  const auto raw = base64_decode(trim(sig_lines[1]));
  // 2 algorithm bytes, 8 key-id bytes, 64 signature bytes, 74 in all.
  if (!raw || raw->size() != 74) return fail("签名格式无效");
  const std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  if (algorithm == "Ed") return fail("不支持旧式（未预哈希）签名");
  if (algorithm != "ED") return fail("签名算法不受支持");
  const auto global = base64_decode(trim(sig_lines[3]));
  if (!global || global->size() != 64) return fail("签名格式无效");

  Signature sig;
  copy_bytes(sig.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(sig.signature, std::string_view(*raw).substr(10, 64));
  sig.trusted_comment = std::string(sig_lines[2].substr(kTrusted.size()));
  copy_bytes(sig.global_signature, *global);
  return sig;
}

Prehash::Prehash() {
  (void)sodium_ready();
  // Unkeyed hash with a 64-byte output, matching the prehashed form.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                          64);
}

void Prehash::update(std::string_view bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 64> Prehash::finish() {
  std::array<std::uint8_t, 64> digest{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                           digest.data(), digest.size());
  return digest;
}

Status verify_prehashed(const PublicKey& key, const Signature& signature,
                        const std::array<std::uint8_t, 64>& digest) {
  if (!sodium_ready()) return fail("签名库初始化失败");
  // The key-id comparison comes first, so a build signed with another key is reported as such
  // rather than as a bad signature.
  if (key.key_id != signature.key_id) return fail("签名密钥与内置公钥不符");
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0) {
    return fail("文件签名无效");
  }
  // The global signature covers the 64 raw signature bytes followed by the trusted comment text,
  // without the "trusted comment: " prefix.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail("签名的可信注释无效");
  }
  return ok_status();
}

Status verify(const PublicKey& key, const Signature& signature, std::string_view bytes) {
  Prehash hash;
  hash.update(bytes);
  return verify_prehashed(key, signature, hash.finish());
}

}  // namespace korva::selfupdate
