/*
 * Tests reading the version marker and choosing between the built-in asset table and a hot-update
 * directory. parse_version_member accepts only a JSON object whose "version" member is a string,
 * and returns it untrimmed. read_builtin_version falls back to "0" when the table's /version.json
 * is missing or unusable. read_hot_source needs root/current.json to name a usable directory name
 * whose index.html is a regular file. choose_source combines the two: a hot source is active only
 * when its version compares greater than the built-in one, and the log records which source
 * serves.
 */
#include "frontend/marker.hpp"

#include <gtest/gtest.h>

#include "app/log.hpp"
#include "frontend/arbitration.hpp"
#include "test_support.hpp"

namespace korva::frontend {
namespace {

TEST(VersionMember, ReadsOnlyAStringVersion) {
  EXPECT_EQ(parse_version_member(R"({"version":"202612081617","built_at":"x"})"), "202612081617");
  EXPECT_EQ(parse_version_member(R"({"version":" 1.0.0 "})"), " 1.0.0 ");  // not trimmed
  EXPECT_EQ(parse_version_member(R"({"version":"1","extra":{"a":[1,2]}})"), "1");
  // Each of these fails a different check: empty text, non-JSON, an array, a bare string, a number
  // or null version, a key differing only in case, and an unterminated object.
  for (const char* bad : {"", "not json", "[]", R"("1.0.0")", R"({"version":1})",
                          R"({"version":null})", R"({"Version":"1"})", R"({"version":"1")"}) {
    EXPECT_EQ(parse_version_member(bad), std::nullopt) << bad;
  }
}

TEST(BuiltinVersion, IsZeroWhenUnreadable) {
  // An empty table has no /version.json at all, which gives the same "0" as a broken or non-string
  // one.
  MemoryAssetTable table;
  EXPECT_EQ(read_builtin_version(table), "0");
  table.add("/version.json", "{broken");
  EXPECT_EQ(read_builtin_version(table), "0");
  // A later add for the same path is what read_builtin_version sees, as the last expectation
  // shows.
  table.add("/version.json", R"({"version":42})");
  EXPECT_EQ(read_builtin_version(table), "0");
  table.add("/version.json", R"({"version":"202612081617","built_at":"2026-12-08"})");
  EXPECT_EQ(read_builtin_version(table), "202612081617");
}

TEST(VersionDirName, MustNameOneDirectory) {
  EXPECT_TRUE(is_usable_version_dir_name("202612081617"));
  EXPECT_TRUE(is_usable_version_dir_name("v1.2.3"));
  // Only exactly "." and ".." are refused; "..." is an ordinary name.
  EXPECT_TRUE(is_usable_version_dir_name("..."));
  // The last case is built with an explicit length of 3 so the embedded NUL stays in the string
  // instead of ending it.
  for (const std::string& bad : {std::string(""), std::string("."), std::string(".."),
                                 std::string("a/b"), std::string("/abs"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_usable_version_dir_name(bad)) << bad;
  }
}

// Writes markers and version directories into a fresh temporary directory per test, so each test
// starts with no current.json.
class HotSourceTest : public ::testing::Test {
 protected:
  void marker(std::string_view text) { testing::write_file(root() / "current.json", text); }
  void version_dir(const std::string& v) {
    testing::write_file(root() / v / "index.html", "<html>");
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  testing::TempDir dir_;
};

TEST_F(HotSourceTest, ValidMarkerWithIndexGivesTheSource) {
  version_dir("202612091617");
  marker(R"({"version":"202612091617","installed_at":"x"})");
  // The source's dir is the root joined with the version, so the marker text decides which
  // subdirectory serves.
  const auto source = read_hot_source(root());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->version, "202612091617");
  EXPECT_EQ(source->dir, root() / "202612091617");
}

TEST_F(HotSourceTest, AnythingWrongGivesNone) {
  // A root that does not exist gives no source rather than an error.
  EXPECT_FALSE(read_hot_source(root() / "missing-root"));
  EXPECT_FALSE(read_hot_source(root()));  // no marker

  version_dir("1.0.0");
  // Only 1.0.0 exists, so "2.0.0" fails for lack of its directory. "../1.0.0" fails even though it
  // would reach that directory, because the name must be a single component. A stray 0xFF byte
  // after the object spoils the whole marker.
  for (const char* text :
       {"", "{", R"({"version":"1.0.0")", "[\"1.0.0\"]", R"({"version":1})", R"({"version":".."})",
        R"({"version":"."})", R"({"version":""})", R"({"version":"../1.0.0"})",
        R"({"version":"2.0.0"})", "{\"version\":\"1.0.0\"}\xFF"}) {
    marker(text);
    EXPECT_FALSE(read_hot_source(root())) << text;
  }
  // A directory where index.html should be a file.
  std::filesystem::create_directories(root() / "3.0.0" / "index.html");
  marker(R"({"version":"3.0.0"})");
  EXPECT_FALSE(read_hot_source(root()));
  // The marker itself a directory.
  std::filesystem::remove(root() / "current.json");
  std::filesystem::create_directories(root() / "current.json");
  EXPECT_FALSE(read_hot_source(root()));
}

class ArbitrationTest : public HotSourceTest {
 protected:
  // Every ArbitrationTest compares hot versions against this fixed built-in version.
  ArbitrationTest() { table_.add("/version.json", R"({"version":"202612081617"})"); }
  SourceChoice choose() { return choose_source(table_, root(), log_); }
  MemoryAssetTable table_;
  app::RecordingLog log_;
};

TEST_F(ArbitrationTest, NoHotSourceUsesBuiltin) {
  const auto choice = choose();
  EXPECT_EQ(choice.builtin_version, "202612081617");
  EXPECT_FALSE(choice.active);
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 使用内置资源 version=202612081617"});
}

TEST_F(ArbitrationTest, NewerHotSourceIsChosen) {
  version_dir("202612091617");
  marker(R"({"version":"202612091617"})");
  const auto choice = choose();
  ASSERT_TRUE(choice.active);
  EXPECT_EQ(choice.active->version, "202612091617");
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"[frontend] 使用热更资源 version=202612091617 dir=" +
                                     (root() / "202612091617").string()});
}

TEST_F(ArbitrationTest, EqualOrOlderHotSourceIsIgnoredAndKeptOnDisk) {
  // Both an equal and a smaller version are ignored. Each gets an ignore line before the built-in
  // line, and neither the marker nor the files are removed.
  for (const char* version : {"202612081617", "202612071617"}) {
    log_.clear();
    version_dir(version);
    marker(std::string(R"({"version":")") + version + "\"}");
    const auto choice = choose();
    EXPECT_FALSE(choice.active);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{std::string("[frontend] 忽略过期热更资源 version=") +
                                            version + "（内置 202612081617 更新）",
                                        "[frontend] 使用内置资源 version=202612081617"}));
    EXPECT_TRUE(std::filesystem::exists(root() / "current.json"));
    EXPECT_TRUE(std::filesystem::exists(root() / version / "index.html"));
  }
}

// A marker whose directory lacks index.html is not a hot source at all, so no ignore line is
// written.
TEST_F(ArbitrationTest, MarkerWithoutIndexLogsOnlyTheBuiltinLine) {
  std::filesystem::create_directories(root() / "202612091617");
  marker(R"({"version":"202612091617"})");
  EXPECT_FALSE(choose().active);
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 使用内置资源 version=202612081617"});
}

TEST_F(ArbitrationTest, UnreadableBuiltinVersionIsZero) {
  MemoryAssetTable empty;
  version_dir("1.0.0");
  marker(R"({"version":"1.0.0"})");
  const auto choice = choose_source(empty, root(), log_);
  EXPECT_EQ(choice.builtin_version, "0");
  ASSERT_TRUE(choice.active);  // "1.0.0" > "0" by bytes
}

}  // namespace
}  // namespace korva::frontend
