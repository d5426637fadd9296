/*
 * Checks the build settings in AppConfig and the environment helpers around them: the update-base
 * override, the data and hot-update directories, and the rule that a value which is not valid
 * UTF-8 counts as unset.
 */
#include "app/config.hpp"

#include <gtest/gtest.h>

namespace korva::app {
namespace {

TEST(AppConfig, HoldsTheBuildSettings) {
  const AppConfig& c = app_config();
  EXPECT_EQ(c.product_name, "柯沃掌柜");
  EXPECT_EQ(c.executable_name, "korva-store-admin");
  EXPECT_EQ(c.version, "1.0.6");
  EXPECT_EQ(c.identifier, "cn.korvanet.storeadmin");
  EXPECT_EQ(c.description, "柯沃掌柜 桌面客户端");
  // Only the scheme and the "/desktop" suffix of the default base are fixed, and the self-update
  // endpoint is that base with a fixed path appended.
  EXPECT_EQ(c.default_update_base.rfind("https://", 0), 0U);
  EXPECT_TRUE(c.default_update_base.ends_with("/desktop"));
  EXPECT_EQ(c.self_update_endpoint, c.default_update_base + "/updater/latest.json");
  EXPECT_EQ(c.main_window.label, "main");
  EXPECT_EQ(c.main_window.url, "app://localhost/");
  EXPECT_EQ(c.main_window.title, "柯沃掌柜");
  EXPECT_EQ(c.main_window.width, 1440);
  EXPECT_EQ(c.main_window.height, 900);
  EXPECT_EQ(c.main_window.min_width, 1180);
  EXPECT_EQ(c.main_window.min_height, 720);
  EXPECT_TRUE(c.main_window.centered);
}

TEST(AppConfig, PlatformIsLinuxAndTheBuildArchitecture) {
  const std::string name = platform_name();
  // The "linux-" prefix is checked on every build; the full name only on the two architectures
  // listed.
  EXPECT_EQ(name.rfind("linux-", 0), 0U);
#if defined(__x86_64__)
  EXPECT_EQ(name, "linux-x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(name, "linux-aarch64");
#endif
}

TEST(UpdateBase, EnvironmentReplacesTheDefaultWithoutTrailingSlashes) {
  const std::string def = "https://update.example/desktop";
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, def},
      {"", def},
      {"/", def},
      {"///", def},
      {"http://127.0.0.1:9/desktop/", "http://127.0.0.1:9/desktop"},
      {"http://127.0.0.1:9/desktop//", "http://127.0.0.1:9/desktop"},
      {" https://x/desktop ", " https://x/desktop "},  // nothing else is trimmed
      {"ftp://odd", "ftp://odd"},                      // the scheme is not checked here
      {"\xFF", def},                                   // not UTF-8: absent
  };
  for (const auto& [value, expected] : cases) {
    MapEnvironment env;
    if (value) env.set(kEnvUpdateBase, *value);
    EXPECT_EQ(update_base(env, def), expected) << value.value_or("<unset>");
  }
}

TEST(DataDirs, FollowXdgThenHomeThenTemp) {
  const std::string id = "cn.korvanet.storeadmin";
  MapEnvironment env({{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}, {"TMPDIR", "/t"}});
  // XDG_DATA_HOME wins when absolute, and the hot-update root is the data directory plus
  // "frontend".
  EXPECT_EQ(app_data_dir(env, id), std::filesystem::path("/xdg/cn.korvanet.storeadmin"));
  EXPECT_EQ(hot_update_root(env, id),
            std::filesystem::path("/xdg/cn.korvanet.storeadmin/frontend"));

  // A relative XDG_DATA_HOME is ignored like an empty one, so HOME/.local/share is used.
  env.set("XDG_DATA_HOME", "relative/path");  // ignored: must be absolute
  EXPECT_EQ(hot_update_root(env, id),
            std::filesystem::path("/home/u/.local/share/cn.korvanet.storeadmin/frontend"));
  env.set("XDG_DATA_HOME", "");
  EXPECT_EQ(app_data_dir(env, id),
            std::filesystem::path("/home/u/.local/share/cn.korvanet.storeadmin"));

  env.unset("HOME");
  // Without HOME there is no data directory, yet hot_update_root still falls back to
  // TMPDIR/frontend, and to /tmp/frontend without TMPDIR. Neither fallback includes the
  // identifier.
  EXPECT_EQ(app_data_dir(env, id), std::nullopt);
  EXPECT_EQ(hot_update_root(env, id), std::filesystem::path("/t/frontend"));
  env.unset("TMPDIR");
  EXPECT_EQ(hot_update_root(env, id), std::filesystem::path("/tmp/frontend"));
  env.set("HOME", "\xFF");  // not UTF-8: absent
  EXPECT_EQ(app_data_dir(env, id), std::nullopt);
}

TEST(Environment, NonUtf8ValuesCountAsAbsent) {
  MapEnvironment env({{"A", "值"}, {"B", "\xC3"}});
  EXPECT_EQ(env.get("A"), "值");
  EXPECT_EQ(env.get("B"), std::nullopt);
  EXPECT_EQ(env.get("C"), std::nullopt);
}

TEST(Environment, ProcessEnvironmentReadsUtf8Values) {
  ::setenv("KORVA_SHELL_TEST_VAR", "柯沃", 1);
  ::setenv("KORVA_SHELL_TEST_BAD", "\xFF\xFE", 1);
  // This reads the real process environment. EXPECT does not abort the test, so the unsetenv calls
  // below always run and leave nothing behind for other tests.
  ProcessEnvironment env;
  EXPECT_EQ(env.get("KORVA_SHELL_TEST_VAR"), "柯沃");
  EXPECT_EQ(env.get("KORVA_SHELL_TEST_BAD"), std::nullopt);
  EXPECT_EQ(env.get("KORVA_SHELL_TEST_UNSET_VAR"), std::nullopt);
  ::unsetenv("KORVA_SHELL_TEST_VAR");
  ::unsetenv("KORVA_SHELL_TEST_BAD");
}

}  // namespace
}  // namespace korva::app
