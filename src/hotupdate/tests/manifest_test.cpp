/*
 * Checks decode_manifest and manifest_json for FrontendManifest. Decoding needs string version and
 * url, gives sha256 an empty default and the other members empty optionals, and ignores unknown
 * keys. It refuses wrong types, duplicate keys at the top level, trailing text and invalid UTF-8
 * with error text naming the problem. Encoding writes every member in a fixed order, with null for
 * absent optionals.
 */
#include "hotupdate/manifest.hpp"

#include <gtest/gtest.h>

namespace korva::hotupdate {
namespace {

TEST(ManifestDecode, ReadsEveryMember) {
  const auto manifest = decode_manifest(R"({
    "version": "v1.2.0", "url": "https://h/p.zip", "sha256": "ABC",
    "min_app_version": "1.0.0", "notes": "修复", "published_at": "2026-01-02T03:04:05Z"})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "v1.2.0");
  EXPECT_EQ(manifest->url, "https://h/p.zip");
  EXPECT_EQ(manifest->sha256, "ABC");
  EXPECT_EQ(manifest->min_app_version, "1.0.0");
  EXPECT_EQ(manifest->notes, "修复");
  EXPECT_EQ(manifest->published_at, "2026-01-02T03:04:05Z");
}

// Whitespace around the object is accepted. A null notes reads the same as an absent one, unlike
// sha256, which refuses null.
TEST(ManifestDecode, OptionalMembersDefault) {
  const auto manifest = decode_manifest(R"(  {"version":"1","url":"u","notes":null}
  )");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->sha256, "");
  EXPECT_FALSE(manifest->min_app_version);
  EXPECT_FALSE(manifest->notes);
  EXPECT_FALSE(manifest->published_at);
}

// Duplicate keys nested inside unknown values are tolerated, though a duplicated unknown key at
// the top level is refused below.
TEST(ManifestDecode, IgnoresUnknownKeys) {
  const auto manifest = decode_manifest(
      R"({"version":"1","url":"u","extra":{"a":1,"a":2},"list":[{"x":1,"x":2}],"n":5})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "1");
}

struct BadManifest {
  const char* name;
  std::string text;
  const char* error_part;
};

class ManifestRefuses : public ::testing::TestWithParam<BadManifest> {};

// Only a fragment of the error is matched, so the decoder's wording around it may change.
TEST_P(ManifestRefuses, WithDecoderText) {
  const auto manifest = decode_manifest(GetParam().text);
  ASSERT_FALSE(manifest.ok());
  EXPECT_NE(manifest.error().find(GetParam().error_part), std::string::npos) << manifest.error();
}

// Each case's name becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestRefuses,
    ::testing::Values(
        BadManifest{"missing_version", R"({"url":"u"})", "missing field `version`"},
        BadManifest{"missing_url", R"({"version":"1"})", "missing field `url`"},
        BadManifest{"numeric_version", R"({"version":1,"url":"u"})", "`version`"},
        BadManifest{"null_url", R"({"version":"1","url":null})", "`url`"},
        BadManifest{"null_sha256", R"({"version":"1","url":"u","sha256":null})", "`sha256`"},
        BadManifest{"numeric_notes", R"({"version":"1","url":"u","notes":3})", "`notes`"},
        BadManifest{"bool_min_app", R"({"version":"1","url":"u","min_app_version":true})",
                    "`min_app_version`"},
        BadManifest{"array_published", R"({"version":"1","url":"u","published_at":[]})",
                    "`published_at`"},
        BadManifest{"duplicate_version", R"({"version":"1","version":"2","url":"u"})",
                    "duplicate field `version`"},
        BadManifest{"duplicate_unknown", R"({"version":"1","url":"u","x":1,"x":1})",
                    "duplicate field `x`"},
        BadManifest{"trailing_garbage", R"({"version":"1","url":"u"} x)", "parse error"},
        BadManifest{"second_object", R"({"version":"1","url":"u"}{})", "parse error"},
        BadManifest{"not_object", R"(["version","url"])", "expected an object"},
        BadManifest{"empty", "", "parse error"},
        BadManifest{"invalid_utf8", "{\"version\":\"\xff\",\"url\":\"u\"}", "parse error"}),
    [](const auto& info) { return std::string(info.param.name); });

// Member order is version, url, sha256, min_app_version, notes, published_at. An unset sha256 is
// written as "" and unset optionals as null.
TEST(ManifestEncode, KeepsTheMemberOrderAndNulls) {
  FrontendManifest manifest{.version = "1.2.0", .url = "https://h/p.zip"};
  manifest.notes = "说明";
  EXPECT_EQ(manifest_json(manifest).dump(),
            R"({"version":"1.2.0","url":"https://h/p.zip","sha256":"","min_app_version":null,)"
            R"("notes":"说明","published_at":null})");
}

}  // namespace
}  // namespace korva::hotupdate
