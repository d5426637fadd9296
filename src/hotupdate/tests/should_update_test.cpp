#include "hotupdate/should_update.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace korva::hotupdate {
namespace {

struct Case {
  const char* offered;
  const char* current;
  std::optional<std::string> min_app;
  const char* app;
  bool expected;
};

TEST(ShouldUpdate, Table) {
  const Case cases[] = {
      {"1.10.0", "1.9.0", std::nullopt, "1.0.6", true},
      {"v1.2.0", "1.2.0", std::nullopt, "1.0.6", false},  // equal after dropping "v"
      {"1.2.0", "1.2.0-beta.1", std::nullopt, "1.0.6", true},
      {"1.0", "0.9.9", std::nullopt, "1.0.6", true},               // byte order fallback
      {"2024-01-02", "2024-01-10", std::nullopt, "1.0.6", false},  // byte order fallback
      {"202612091200", "202612081617", std::nullopt, "1.0.6", true},
      {"202612081617", "202612081617", std::nullopt, "1.0.6", false},
      {"1.0.0", "1.0.0-beta", std::nullopt, "1.0.6", true},
      {"2.0.0", "1.0.0", "1.0.6", "1.0.6", true},   // app at the minimum
      {"2.0.0", "1.0.0", "v1.0.5", "1.0.6", true},  // app above the minimum
      {"2.0.0", "1.0.0", "1.0.7", "1.0.6", false},  // app too old
      {"2.0.0", "1.0.0", "1.1.0", "1.0.6", false},
      {"2.0.0", "1.0.0", "1.0.6-rc.1", "1.0.6", true},
      {"2.0.0", "1.0.0", "1.0.6+build.2", "1.0.6", false},  // build metadata breaks the tie
      {"2.0.0", "1.0.0", "latest", "1.0.6", true},          // unreadable minimum
      {"2.0.0", "1.0.0", "1.0", "1.0.6", true},
      {"2.0.0", "1.0.0", "9.9.9", "dev-build", true},  // unreadable application version
      {"1.0.0", "2.0.0", "0.0.1", "1.0.6", false},     // not newer at all
  };
  for (const auto& c : cases) {
    FrontendManifest manifest;
    manifest.version = c.offered;
    manifest.url = "https://h/p.zip";
    manifest.min_app_version = c.min_app;
    EXPECT_EQ(should_update(manifest, c.current, c.app), c.expected)
        << c.offered << " over " << c.current << " min " << c.min_app.value_or("null") << " app "
        << c.app;
  }
}

}  // namespace
}  // namespace korva::hotupdate
