// The server address setting: which addresses are accepted and how they are normalised, where
// the setting is stored and how it survives, the precedence of command line, environment and
// stored setting, and the two bridge commands.
#include "app/server_address.hpp"

#include <gtest/gtest.h>

#include "app/commands/server_address_commands.hpp"
#include "frontend/asset_table.hpp"
#include "queue_main_thread.hpp"
#include "recording_reply.hpp"
#include "test_support.hpp"

namespace korva::app {
namespace {

using nlohmann::json;

// Each accepted pair is input then normalised form: spaces trimmed, scheme and host lower-cased, a
// trailing slash dropped, and a default port (80 for http, 443 for https) removed, while others
// such as 8080 stay.
TEST(ServerAddress, AcceptsSchemeHostAndPortOnly) {
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"http://192.168.1.10:8080", "http://192.168.1.10:8080"},
      {"  HTTP://Shop.Example.COM:8080/ ", "http://shop.example.com:8080"},
      {"https://shop.example.com", "https://shop.example.com"},
      {"https://shop.example.com:443", "https://shop.example.com"},
      {"http://localhost:80", "http://localhost"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://store-1.local:65535", "http://store-1.local:65535"},
  };
  for (const auto& [text, expected] : accepted) {
    const auto got = normalize_server_address(text);
    // ASSERT rather than EXPECT ends the test before *got would dereference a refused result.
    ASSERT_TRUE(got) << text << ": " << got.error();
    EXPECT_EQ(*got, expected) << text;
  }
  // Each refused input is paired with a fragment that must occur in the error text, so the wording
  // around the reason may change. The cases cover a missing or wrong scheme, empty host, ports
  // outside 1 to 65535 or with non-digits, any path, query, fragment or backslash, user info, and
  // bad host names or bracketed addresses.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "请输入服务器地址"},
      {"192.168.1.10:8080", "http:// 或 https://"},
      {"ftp://host", "http:// 或 https://"},
      {"file:///etc/passwd", "http:// 或 https://"},
      {"http://", "主机名无效"},
      {"http://:8080", "主机名无效"},
      {"http://host:0", "端口无效"},
      {"http://host:65536", "端口无效"},
      {"http://host:80a", "端口无效"},
      {"http://host:", "端口无效"},
      {"http://host:123456", "端口无效"},
      {"http://host/api", "不带路径"},
      {"http://host?x=1", "不带路径"},
      {"http://host#top", "不带路径"},
      {"http://host\\evil", "不带路径"},
      {"http://user:pw@host", "用户名"},
      {"http://bad_host", "主机名无效"},
      {"http://-host", "主机名无效"},
      {"http://host..com", "主机名无效"},
      {"http://[zz]:80", "主机名无效"},
      {"http://[::1]x", "主机名无效"},
  };
  for (const auto& [text, reason] : refused) {
    const auto got = normalize_server_address(text);
    // gtest evaluates the streamed *got only when the assertion fails, that is when an address was
    // wrongly accepted, so there is always a value to print.
    ASSERT_FALSE(got) << text << " accepted as " << *got;
    EXPECT_NE(got.error().find(reason), std::string::npos) << text << ": " << got.error();
  }
}

// The path is <config folder>/<identifier>/settings.json. The config folder is XDG_CONFIG_HOME
// when it is set and absolute, otherwise HOME plus ".config"; with neither usable there is no
// path.
TEST(ServerAddress, SettingsFileFollowsTheXdgConfigFolder) {
  MapEnvironment env(std::map<std::string, std::string>{{"HOME", "/home/shop"}});
  EXPECT_EQ(settings_file(env, "cn.korvanet.storeadmin"),
            std::filesystem::path("/home/shop/.config/cn.korvanet.storeadmin/settings.json"));
  env.set("XDG_CONFIG_HOME", "/etc/xdg-shop");
  EXPECT_EQ(settings_file(env, "cn.korvanet.storeadmin"),
            std::filesystem::path("/etc/xdg-shop/cn.korvanet.storeadmin/settings.json"));
  env.set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(settings_file(env, "id"), std::filesystem::path("/home/shop/.config/id/settings.json"));
  EXPECT_FALSE(settings_file(MapEnvironment(), "id"));
}

TEST(ServerAddress, StoredSettingSurvivesAndKeepsOtherSettings) {
  const testing::TempDir dir;
  const auto file = dir.path() / "cfg" / "settings.json";
  EXPECT_FALSE(load_server_address(file));  // no file yet
  // Unrelated keys are written first, so the store below must merge into the existing object
  // rather than overwrite it.
  testing::write_file(dir.path() / "cfg" / "settings.json", R"({"printer":"前台","x":1})");
  ASSERT_TRUE(store_server_address(file, "http://10.0.0.2:8080"));
  EXPECT_EQ(load_server_address(file), "http://10.0.0.2:8080");
  const auto kept = json::parse(testing::read_file(file));
  EXPECT_EQ(kept["printer"], "前台");
  EXPECT_EQ(kept["x"], 1);
  // Cleared: the key goes, the rest stays; no temporary file is left behind.
  ASSERT_TRUE(store_server_address(file, std::nullopt));
  EXPECT_FALSE(load_server_address(file));
  EXPECT_EQ(json::parse(testing::read_file(file))["printer"], "前台");
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path().filename(), "settings.json");
  // A damaged file or a hand-edited bad value reads as no setting, and is replaced by a save.
  for (const char* text : {"{not json", R"({"server_address":"ftp://x"})",
                           R"({"server_address":42})", R"(["http://a"])"}) {
    // The texts cover unparsable JSON, a value that fails normalisation, a non-string value and a
    // top-level array instead of an object.
    testing::write_file(file, text);
    EXPECT_FALSE(load_server_address(file)) << text;
  }
  // The file still holds the array form from the last loop pass, so this store cannot merge and
  // must start a fresh object.
  ASSERT_TRUE(store_server_address(file, "https://shop.example.com"));
  EXPECT_EQ(load_server_address(file), "https://shop.example.com");
}

TEST(ServerAddress, CommandLineWinsOverEnvironmentOverSetting) {
  const testing::TempDir dir;
  const auto file = dir.path() / "settings.json";
  ASSERT_TRUE(store_server_address(file, "http://10.0.0.3:8080"));
  MapEnvironment env;
  // address and source are the expected outcome per row; stored is checked outside the table
  // because it always reports the saved value, whichever source wins.
  struct Case {
    std::optional<std::string> command_line;
    std::optional<std::string> environment;
    std::optional<std::string> address;
    std::string source;
  };
  // An override that is empty or fails normalisation is skipped and the next source down is tried,
  // so a bad value never hides a good one.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "http://10.0.0.3:8080", "setting"},
      {std::nullopt, "http://10.0.0.4:9000", "http://10.0.0.4:9000", "environment"},
      {"http://10.0.0.5", "http://10.0.0.4:9000", "http://10.0.0.5", "command-line"},
      // An invalid override is passed over.
      {"not an address", "http://10.0.0.4:9000", "http://10.0.0.4:9000", "environment"},
      {std::nullopt, "", "http://10.0.0.3:8080", "setting"},
      {std::nullopt, "ftp://x", "http://10.0.0.3:8080", "setting"},
  };
  for (const auto& c : cases) {
    // One environment is reused across rows, so rows without a value must unset the variable or
    // the previous row's value would leak in.
    if (c.environment) {
      env.set(kEnvServerUrl, *c.environment);
    } else {
      env.unset(kEnvServerUrl);
    }
    const auto got = effective_server_address(c.command_line, env, file);
    EXPECT_EQ(got.address, c.address);
    EXPECT_EQ(got.source, c.source);
    EXPECT_EQ(got.stored, "http://10.0.0.3:8080");
  }
  // With no override, no environment value and no settings path, the address is empty and source
  // is the empty string, not "setting".
  const auto none = effective_server_address(std::nullopt, MapEnvironment(), std::nullopt);
  EXPECT_FALSE(none.address);
  EXPECT_EQ(none.source, "");
}

// Both "--server-url value" as two arguments and "--server-url=value" as one are read, past
// unrelated flags; a trailing flag with no value gives nothing, and an option that merely starts
// with the same text is not taken.
TEST(ServerAddress, CommandLineOptionInBothSpellings) {
  const char* spaced[] = {"korva-store-admin", "--automation", "--server-url", "http://a:1"};
  EXPECT_EQ(server_url_argument(4, spaced), "http://a:1");
  const char* joined[] = {"korva-store-admin", "--server-url=http://b:2"};
  EXPECT_EQ(server_url_argument(2, joined), "http://b:2");
  const char* dangling[] = {"korva-store-admin", "--server-url"};
  EXPECT_FALSE(server_url_argument(2, dangling));
  const char* other[] = {"korva-store-admin", "--server-urlx=1"};
  EXPECT_FALSE(server_url_argument(2, other));
}

// XDG_CONFIG_HOME points at the test's temporary folder, so every set writes its settings file
// there, and the commands are registered once in the constructor.
class ServerAddressCommandsTest : public ::testing::Test {
 protected:
  ServerAddressCommandsTest()
      : env_(std::map<std::string, std::string>{{"XDG_CONFIG_HOME", dir_.path().string()}}),
        ctx_{.config = app_config(),
             .main_thread = main_,
             .runtime = runtime_,
             .log = log_,
             .env = env_,
             .frontend = nullptr,
             .hot_root_mutex = std::make_shared<std::mutex>(),
             .auto_update = {}} {
    register_server_address_commands(commands_, ctx_);
  }

  // Dispatches through the command table and blocks until the recording reply has an outcome; on
  // error the message is copied to *error when given and JSON null is returned, otherwise the
  // result text is parsed.
  json call(const std::string& name, const json& args = {}, std::string* error = nullptr) {
    auto [reply, sink] = testing::recording_reply(name);
    commands_.dispatch(name, args, reply);
    EXPECT_TRUE(sink->wait());
    if (sink->error()) {
      if (error) *error = *sink->error();
      return nullptr;
    }
    return json::parse(sink->result().value());
  }

  // Members are built in declaration order: dir_ must precede env_, whose initialiser reads its
  // path, and everything ctx_ refers to must precede ctx_.
  testing::TempDir dir_;
  testing::QueueMainThread main_;
  platform::AsyncRuntime runtime_{1};
  RecordingLog log_;
  MapEnvironment env_;
  ShellContext ctx_;
  CommandTable commands_{runtime_};
};

TEST_F(ServerAddressCommandsTest, SetStoresGetReadsAndEmptyClears) {
  // Before any set, all three fields are present as null rather than missing.
  EXPECT_EQ(call("server_address_get").dump(), R"({"address":null,"source":null,"stored":null})");
  // Set normalises the address before saving and replies in the same shape as get.
  EXPECT_EQ(
      call("server_address_set", {{"address", "HTTP://10.1.1.1:8080/"}}).dump(),
      R"({"address":"http://10.1.1.1:8080","source":"setting","stored":"http://10.1.1.1:8080"})");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / app_config().identifier / "settings.json"));
  // A new shell (same environment) reads it back.
  EXPECT_EQ(call("server_address_get")["address"], "http://10.1.1.1:8080");
  // The command line overrides, the stored value is still reported.
  ctx_.server_url_argument = "http://10.9.9.9:9";
  const auto overridden = call("server_address_get");
  EXPECT_EQ(overridden["address"], "http://10.9.9.9:9");
  EXPECT_EQ(overridden["source"], "command-line");
  EXPECT_EQ(overridden["stored"], "http://10.1.1.1:8080");
  // Reset so the rest of the test sees the stored setting again.
  ctx_.server_url_argument.reset();

  std::string error;
  // A refused address yields an error naming the required scheme, and the saved value stays as it
  // was.
  EXPECT_TRUE(call("server_address_set", {{"address", "10.1.1.1"}}, &error).is_null());
  EXPECT_NE(error.find("http://"), std::string::npos) << error;
  EXPECT_EQ(call("server_address_get")["address"], "http://10.1.1.1:8080");  // unchanged
  // A non-string address fails as an argument error, not as a normalisation error.
  EXPECT_TRUE(call("server_address_set", {{"address", 5}}, &error).is_null());
  EXPECT_NE(error.find("invalid args `address`"), std::string::npos) << error;

  // An empty string clears the setting, and so does null, as the last line shows.
  EXPECT_EQ(call("server_address_set", {{"address", ""}}).dump(),
            R"({"address":null,"source":null,"stored":null})");
  EXPECT_EQ(call("server_address_set", {{"address", "http://a:1"}})["stored"], "http://a:1");
  EXPECT_EQ(call("server_address_set", {{"address", nullptr}})["stored"], nullptr);
}

TEST_F(ServerAddressCommandsTest, SetFailsWithoutAPlaceForSettings) {
  // Without XDG_CONFIG_HOME and with no HOME in this environment there is no settings path, so the
  // save must fail.
  env_.unset("XDG_CONFIG_HOME");
  std::string error;
  EXPECT_TRUE(call("server_address_set", {{"address", "http://a:1"}}, &error).is_null());
  EXPECT_NE(error.find("保存设置失败"), std::string::npos) << error;
}

}  // namespace
}  // namespace korva::app
