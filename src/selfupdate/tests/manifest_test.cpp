/*
 * These tests cover parse_manifest and decide. parse_manifest reads the JSON release manifest and
 * keeps only the entry for the requested platform. decide turns a ClientRelease into an
 * OfferedUpdate when compared with the running version, or into nothing. The malformed cases pin
 * each exact error text, so any change to a message shows up here. The decision table covers equal
 * and older versions, numeric parts of different lengths, a leading v and pre-release tags.
 */
#include "selfupdate/manifest.hpp"

#include <gtest/gtest.h>

namespace korva::selfupdate {
namespace {

// Only this platform's entry becomes release->build, and the other entries are ignored.
constexpr const char* kPlatform = "linux-x86_64";

TEST(SelfUpdateManifest, ReadsOurPlatform) {
  const auto release = parse_manifest(R"({
    "version": "1.0.7", "notes": "修复", "pub_date": "2026-12-17T00:00:00Z",
    "platforms": {
      "linux-aarch64": {"url": "https://h/a", "signature": "sa"},
      "linux-x86_64": {"url": "https://h/x", "signature": "sx"}}})",
                                      kPlatform);
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "1.0.7");
  EXPECT_EQ(release->notes, "修复");
  EXPECT_EQ(release->pub_date, "2026-12-17T00:00:00Z");
  ASSERT_TRUE(release->build);
  EXPECT_EQ(release->build->url, "https://h/x");
  EXPECT_EQ(release->build->signature, "sx");
}

TEST(SelfUpdateManifest, OptionalMembersAndOtherPlatforms) {
  // The only platform listed is a different one, and its non-text url is not reported. So entries
  // for other platforms are not validated, and build stays empty.
  const auto release = parse_manifest(
      R"({"version": "2.0.0", "notes": null, "platforms": {"darwin-aarch64": {"url": 5}}})",
      kPlatform);
  ASSERT_TRUE(release) << release.error();
  // A null notes value and an absent pub_date both read as empty text.
  EXPECT_EQ(release->notes, "");
  EXPECT_EQ(release->pub_date, "");
  EXPECT_FALSE(release->build);
}

TEST(SelfUpdateManifest, RefusesMalformed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "更新清单不是有效的 JSON"},
      {"[1]", "更新清单不是 JSON 对象"},
      {R"({"platforms": {}})", "更新清单缺少 version"},
      {R"({"version": 7, "platforms": {}})", "更新清单的 version 不是文本"},
      {R"({"version": "", "platforms": {}})", "更新清单的 version 为空"},
      {R"({"version": "1.0.7"})", "更新清单缺少 platforms"},
      {R"({"version": "1.0.7", "platforms": []})", "更新清单缺少 platforms"},
      {R"({"version": "1.0.7", "notes": 1, "platforms": {}})", "更新清单的 notes 不是文本"},
      {R"({"version": "1.0.7", "platforms": {"linux-x86_64": "x"}})", "更新清单的平台条目不是对象"},
      {R"({"version": "1.0.7", "platforms": {"linux-x86_64": {"signature": "s"}}})",
       "更新清单缺少 url"},
      {R"({"version": "1.0.7", "platforms": {"linux-x86_64": {"url": "u"}}})",
       "更新清单缺少 signature"},
      {R"({"version": "1.0.7", "platforms": {"linux-x86_64": {"url": "", "signature": "s"}}})",
       "更新清单的 url 为空"},
  };
  // The whole message must match, not just a prefix. A missing platforms member and a platforms
  // array both expect the same text.
  for (const auto& c : cases) {
    const auto release = parse_manifest(c.text, kPlatform);
    ASSERT_FALSE(release) << c.text;
    EXPECT_EQ(release.error(), c.error) << c.text;
  }
}

TEST(SelfUpdateDecision, OffersOnlyNewerVersionsWithABuild) {
  const struct {
    const char* remote;
    const char* current;
    bool offered;
  } cases[] = {
      {"1.0.7", "1.0.6", true},        {"1.0.6", "1.0.6", false},  {"1.0.5", "1.0.6", false},
      {"v1.1.0", "1.0.6", true},       {"1.0.10", "1.0.9", true},  {"1.0.7-beta.1", "1.0.7", false},
      {"1.0.7", "1.0.7-beta.1", true}, {"2.0.0", "10.0.0", false},
  };
  // Sample cases: 1.0.10 beats 1.0.9, so parts compare as numbers rather than text. 2.0.0 loses to
  // 10.0.0 for the same reason. A leading v on the remote version is accepted. 1.0.7-beta.1 ranks
  // below 1.0.7 in both directions.
  for (const auto& c : cases) {
    ClientRelease release{.version = c.remote,
                          .notes = "n",
                          .pub_date = "d",
                          .build = PlatformBuild{.url = "u", .signature = "s"}};
    const auto offered = decide(release, c.current);
    EXPECT_EQ(offered.has_value(), c.offered) << c.remote << " vs " << c.current;
    if (offered) {
      EXPECT_EQ(offered->version, c.remote);
      EXPECT_EQ(offered->current_version, c.current);
      // The offer carries pub_date as date and notes as body.
      EXPECT_EQ(offered->date, "d");
      EXPECT_EQ(offered->body, "n");
    }
    // With the build removed, no offer may be made even when the version is newer, so every case
    // is checked a second time.
    release.build.reset();
    EXPECT_FALSE(decide(release, c.current)) << "no build for this platform";
  }
}

}  // namespace
}  // namespace korva::selfupdate
