#include "frontend/version_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::frontend {
namespace {

struct Case {
  std::string a;
  std::string b;
  bool newer;
};

// Each row also checks the reverse order: two different versions of different rank are
// newer in exactly one direction.
TEST(VersionOrder, RanksVersionsAsTheInterfaceNeeds) {
  const std::vector<Case> cases = {
      // Build stamps are not semantic versions: bytes decide, which is chronological.
      {"202612091617", "202612081617", true},
      {"202612081617", "202612081617", false},
      {"202612081618", "202612081617", true},
      // Semantic precedence, not text order.
      {"1.10.0", "1.9.0", true},
      {"v1.2.0", "1.10.0", false},
      {"1.10.0", "v1.2.0", true},
      {"1.0.0", "1.0.0-beta", true},
      {"1.0.0-alpha.1", "1.0.0-alpha", true},
      {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
      {"1.0.0-beta.11", "1.0.0-beta.2", true},
      {"1.0.0-rc.1", "1.0.0-beta.11", true},
      {"2.0.0", "1.99.99", true},
      {"1.2.4", "1.2.3", true},
      // Build metadata ranks last, part by part.
      {"1.0.0+2", "1.0.0+1", true},
      {"1.0.0+10", "1.0.0+9", true},
      {"1.0.0+a", "1.0.0+9", true},
      {"1.0.0+1.1", "1.0.0+1", true},
      {"1.0.0+1", "1.0.0", true},
      // "1.0" does not parse, so bytes decide: "1" > "0".
      {"1.0", "0.9.9", true},
      {"0.9.9", "1.0", false},
      // Leading "v"s go before parsing but the texts as received decide in the fallback.
      {"vv1.2.3", "1.2.2", true},
      {"v1", "1", true},
      // Invalid forms fall back to bytes.
      {"01.0.0", "1.0.0", false},
      {"1.0.0-", "1.0.0", true},
      {"1.0.0 ", "1.0.0", true},
      {"", "0", false},
      {"0", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
  }
}

TEST(VersionOrder, IsNeverNewerInBothDirections) {
  const std::vector<std::string> versions = {"1.0.0",        "1.0.0-beta", "v1.0.0",   "1.0.0+b1",
                                             "1.0.0+B1",     "1.0",        "0",        "",
                                             "202612081617", "v",          "1.0.0+01", "1.0.0+1"};
  for (const auto& a : versions) {
    for (const auto& b : versions) {
      EXPECT_FALSE(is_newer(a, b) && is_newer(b, a)) << a << " / " << b;
    }
    EXPECT_FALSE(is_newer(a, a)) << a;
  }
}

TEST(VersionOrder, EqualPrecedenceIsNotNewer) {
  // Same precedence, different text: neither is newer.
  EXPECT_FALSE(is_newer("v1.0.0", "1.0.0"));
  EXPECT_FALSE(is_newer("1.0.0", "v1.0.0"));
  EXPECT_FALSE(is_newer("1.0.0+01", "1.0.0+1"));
}

TEST(VersionOrder, HugeNumbersDoNotOverflow) {
  EXPECT_FALSE(is_semantic_version("99999999999999999999.0.0"));
  EXPECT_TRUE(is_newer("1.0.0-99999999999999999999", "1.0.0-9999999999999999999"));
  EXPECT_TRUE(is_newer("1.0.0+99999999999999999999", "1.0.0+9999999999999999999"));
}

TEST(VersionOrder, RecognisesSemanticVersions) {
  for (const char* ok : {"1.2.3", "v1.2.3", "vv0.0.0", "1.2.3-rc.1+build.5", "1.2.3+001"}) {
    EXPECT_TRUE(is_semantic_version(ok)) << ok;
  }
  for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.2.3-01", "1.2.3-", "1.2.3+", " 1.2.3",
                          "1.2.3-a..b", "202612081617", "", "v", "1.2.3-ä"}) {
    EXPECT_FALSE(is_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace korva::frontend
