/*
 * These tests cover the minisign reader and checker: parse_public_key, parse_signature, verify
 * over a whole buffer, and verify_prehashed over a Prehash fed in pieces. Two key pairs are made
 * once per suite, one trusted and one foreign. Every signature comes from the real minisign tool
 * through TestKey::sign. The cases cover a good signature and its trusted comment, and data that
 * is altered, extended or empty. They also cover an altered trusted comment, a foreign key with
 * and without a copied key id, legacy signatures, a signature file given as base64, both
 * public-key forms and malformed input.
 */
#include "selfupdate/minisign.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "test_key.hpp"

namespace korva::selfupdate {
namespace {

using testing::TestKey;

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = std::make_unique<TestKey>();
    other_ = std::make_unique<TestKey>();
  }
  static void TearDownTestSuite() {
    key_.reset();
    other_.reset();
  }
  static PublicKey public_key(const TestKey& k) {
    auto parsed = parse_public_key(k.public_key_base64());
    // ASSERT_* can only be used in functions that return void, so a parse failure is recorded with
    // EXPECT_* here.
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
  }
  static Signature signature(const std::string& text) {
    auto parsed = parse_signature(text);
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
  }

  static std::unique_ptr<TestKey> key_;
  static std::unique_ptr<TestKey> other_;
};
std::unique_ptr<TestKey> MinisignTest::key_;
std::unique_ptr<TestKey> MinisignTest::other_;

// The hex escape sits in its own literal because the E that follows is a hex digit and would
// otherwise join the escape. The 17 is one 0x7f byte plus the 16 characters after it, so the build
// is 70017 bytes.
const std::string kBuild = std::string(
                               "\x7f"
                               "ELF build bytes\n",
                               17) +
                           std::string(70000, 'x');

TEST_F(MinisignTest, GoodSignatureVerifies) {
  const auto sig = signature(key_->sign(kBuild, "timestamp:1 file:korva-store-admin"));
  // The trusted comment given to sign is read back unchanged from the signature text.
  EXPECT_EQ(sig.trusted_comment, "timestamp:1 file:korva-store-admin");
  const auto checked = verify(public_key(*key_), sig, kBuild);
  EXPECT_TRUE(checked) << checked.error();
}

TEST_F(MinisignTest, PrehashFedInPiecesEqualsWhole) {
  const auto sig = signature(key_->sign(kBuild));
  Prehash hash;
  // Pieces of 4096 do not divide 70017 evenly: there are 17 full pieces and then 385 bytes, so an
  // uneven last piece is included.
  for (std::size_t at = 0; at < kBuild.size(); at += 4096) hash.update(kBuild.substr(at, 4096));
  // Only the finished digest is passed in, so this shows that the streamed hash matches what
  // minisign signed over the whole file.
  EXPECT_TRUE(verify_prehashed(public_key(*key_), sig, hash.finish()));
}

TEST_F(MinisignTest, TamperedFileIsRefused) {
  const auto sig = signature(key_->sign(kBuild));
  std::string tampered = kBuild;
  // Flipping the low bit of byte 100 keeps the length. Below, an appended byte and empty data must
  // be refused too.
  tampered[100] ^= 1;
  const auto checked = verify(public_key(*key_), sig, tampered);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "文件签名无效");
  EXPECT_FALSE(verify(public_key(*key_), sig, kBuild + "!"));
  EXPECT_FALSE(verify(public_key(*key_), sig, ""));
}

TEST_F(MinisignTest, TamperedTrustedCommentIsRefused) {
  std::string text = key_->sign(kBuild, "version 1.0.7");
  const auto at = text.find("version 1.0.7");
  ASSERT_NE(at, std::string::npos);
  // The replacement is also 13 characters, so only the comment text differs and the data signature
  // stays as minisign wrote it. The error therefore names the trusted comment.
  text.replace(at, 13, "version 9.9.9");
  const auto checked = verify(public_key(*key_), signature(text), kBuild);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "签名的可信注释无效");
}

TEST_F(MinisignTest, WrongKeyIsRefused) {
  const auto sig = signature(other_->sign(kBuild));
  // When the key ids differ, the failure uses the key-mismatch message rather than the
  // bad-signature one.
  const auto checked = verify(public_key(*key_), sig, kBuild);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "签名密钥与内置公钥不符");
}

TEST_F(MinisignTest, WrongKeyWithForgedKeyIdIsRefused) {
  // Same key id, other key: the Ed25519 check itself must fail.
  auto sig = signature(other_->sign(kBuild));
  const PublicKey mine = public_key(*key_);
  sig.key_id = mine.key_id;
  EXPECT_FALSE(verify(mine, sig, kBuild));
}

TEST_F(MinisignTest, LegacyEdSignatureIsRefused) {
  // With legacy set, TestKey passes -l, so minisign signs without prehashing, and parse_signature
  // refuses the result outright.
  const auto parsed = parse_signature(key_->sign(kBuild, "legacy", /*legacy=*/true));
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "不支持旧式（未预哈希）签名");
}

TEST_F(MinisignTest, SignatureAsBase64OfTheFileIsRead) {
  const std::string text = key_->sign(kBuild);
  // base64 of the .minisig file, as some hosts publish it
  std::string b64;
  {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // This is standard base64 written inline. Each 3-byte group becomes a 24-bit value, which is
    // cut into four 6-bit alphabet indexes from bit 18 down.
    for (; i + 2 < text.size(); i += 3) {
      const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                         (static_cast<unsigned char>(text[i + 1]) << 8) |
                         static_cast<unsigned char>(text[i + 2]);
      for (int s = 18; s >= 0; s -= 6) b64 += alphabet[(v >> s) & 63];
    }
    // One or two leftover bytes give two or three characters followed by padding. With one byte
    // left, both trailing characters are '='.
    if (i < text.size()) {
      unsigned v = static_cast<unsigned char>(text[i]) << 16;
      if (i + 1 < text.size()) v |= static_cast<unsigned char>(text[i + 1]) << 8;
      b64 += alphabet[(v >> 18) & 63];
      b64 += alphabet[(v >> 12) & 63];
      b64 += i + 1 < text.size() ? alphabet[(v >> 6) & 63] : '=';
      b64 += '=';
    }
  }
  // parse_signature has to recognise that the whole text is base64 and decode it before it reads
  // the lines.
  EXPECT_TRUE(verify(public_key(*key_), signature(b64), kBuild));
}

TEST_F(MinisignTest, PublicKeyForms) {
  const std::string b64 = key_->public_key_base64();
  // A base64 length of 152 is 38 groups of four characters, which means a public-key file of 112
  // to 114 bytes.
  EXPECT_EQ(b64.size(), 152U);
  const auto from_file = parse_public_key(b64);
  const auto from_line = parse_public_key(key_->public_key_line());
  ASSERT_TRUE(from_file);
  ASSERT_TRUE(from_line);
  // The base64 of the whole file and the bare key line must yield the same key and the same key
  // id.
  EXPECT_EQ(from_file->key, from_line->key);
  EXPECT_EQ(from_file->key_id, from_line->key_id);
}

TEST(MinisignParse, MalformedInputsAreRefused) {
  for (const std::string text : {
           "",
           "not base64!",
           "dW50cnVzdGVk",  // "untrusted"
           "RWQ=",          // "Ed" only
           "untrusted comment: x\nRWQ=\n",
       }) {
    // Empty text, non-base64 text, base64 of text that is not a key, a too-short blob and a file
    // with a too-short key line must all be refused.
    EXPECT_FALSE(parse_public_key(text)) << text;
  }
  for (const std::string text : {
           "",
           "untrusted comment: x\n",
           "untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n",
           "untrusted comment: x\n\ntrusted comment: y\n\n",
           "garbage",
       }) {
    // A signature needs usable base64 lines after its comments. Inputs with one comment only,
    // short blobs, blank lines or plain text are all refused.
    EXPECT_FALSE(parse_signature(text)) << text;
  }
}

}  // namespace
}  // namespace korva::selfupdate
