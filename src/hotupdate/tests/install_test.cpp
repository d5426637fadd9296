#include "hotupdate/install.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/marker.hpp"
#include "hotupdate/layout.hpp"
#include "hotupdate/prune.hpp"
#include "temp_dir.hpp"
#include "zip_builder.hpp"

namespace korva::hotupdate {
namespace {

using testing::read_file;
using testing::tree;
using testing::write_file;
using testing::ZipBuilder;
using Tree = std::set<std::string>;

class InstallTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return dir_.path() / "data" / "frontend"; }
  Status install(std::string_view version, const std::string& zip) {
    return install_package(root(), version, zip);
  }
  static std::string marker_version(const std::filesystem::path& root) {
    return frontend::parse_version_member(read_file(root / "current.json")).value_or("<none>");
  }

  testing::TempDir dir_;
};

TEST_F(InstallTest, InstallsPackageCreatesRootAndWritesMarker) {
  const auto zip = ZipBuilder()
                       .file("index.html", "<html>hot</html>", true)
                       .file("assets/app.js", "console.log(1)", true)
                       .file("version.json", R"({"version":"pkg"})")
                       .build();
  ASSERT_TRUE(install("1.0.1", zip).ok());
  EXPECT_EQ(tree(root()), (Tree{"1.0.1/", "1.0.1/assets/", "1.0.1/assets/app.js",
                                "1.0.1/index.html", "1.0.1/version.json", "current.json"}));
  EXPECT_EQ(read_file(root() / "1.0.1/index.html"), "<html>hot</html>");
  EXPECT_EQ(read_file(root() / "1.0.1/version.json"), R"({"version":"pkg"})");  // kept

  const std::string marker = read_file(root() / "current.json");
  EXPECT_TRUE(marker.starts_with("{\n  \"installed_at\": ")) << marker;
  EXPECT_TRUE(marker.ends_with(",\n  \"version\": \"1.0.1\"\n}")) << marker;  // no final newline
  const auto source = frontend::read_hot_source(root());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->version, "1.0.1");
}

TEST_F(InstallTest, MarkerTextIsSortedPrettyAndHasNoFinalNewline) {
  EXPECT_EQ(*marker_text("v2", 1700000000),
            "{\n  \"installed_at\": 1700000000,\n  \"version\": \"v2\"\n}");
  EXPECT_EQ(*version_file_text("v2"), "{\n  \"version\": \"v2\"\n}");
  EXPECT_FALSE(marker_text(std::string("\xff"), 1).ok());
}

TEST_F(InstallTest, TopLevelFolderWithoutIndexFailsAndRemovesStaging) {
  const auto zip = ZipBuilder().dir("dist/").file("dist/index.html", "x").build();
  const auto result = install("1.0.1", zip);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "资源包内缺少 index.html，已放弃本次更新");
  EXPECT_EQ(tree(root()), Tree{});
}

TEST_F(InstallTest, SkipsClimbingAndAbsoluteEntries) {
  const auto zip = ZipBuilder()
                       .file("../evil.txt", "evil")
                       .file("/abs.txt", "evil")
                       .file(std::string("nul\0.txt", 8), "evil")
                       .file("index.html", "ok")
                       .build();
  ASSERT_TRUE(install("1.0.1", zip).ok());
  EXPECT_FALSE(std::filesystem::exists(root() / "evil.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data" / "evil.txt"));
  EXPECT_EQ(tree(root() / "1.0.1"), (Tree{"index.html", "version.json"}));
}

TEST_F(InstallTest, DotDotInsideTheArchiveLandsAtTheTop) {
  const auto zip = ZipBuilder().file("a/../b.txt", "b").file("index.html", "ok").build();
  ASSERT_TRUE(install("1.0.1", zip).ok());
  EXPECT_EQ(tree(root() / "1.0.1"), (Tree{"a/", "b.txt", "index.html", "version.json"}));
  EXPECT_EQ(read_file(root() / "1.0.1/b.txt"), "b");
}

TEST_F(InstallTest, DirectoriesOnlyPlusIndexGetsGeneratedVersionFile) {
  const auto zip =
      ZipBuilder().dir("assets/").dir("assets/img/").dir("odd\\").file("index.html", "ok").build();
  ASSERT_TRUE(install("v1.0.1", zip).ok());
  EXPECT_EQ(tree(root() / "v1.0.1"),
            (Tree{"assets/", "assets/img/", "odd\\/", "index.html", "version.json"}));
  EXPECT_EQ(read_file(root() / "v1.0.1/version.json"), "{\n  \"version\": \"v1.0.1\"\n}");
}

TEST_F(InstallTest, SameVersionTwiceReplacesTheFolderCompletely) {
  ASSERT_TRUE(
      install("1.0.1", ZipBuilder().file("index.html", "one").file("old.js", "o").build()).ok());
  ASSERT_TRUE(
      install("1.0.1", ZipBuilder().file("index.html", "two").file("new.js", "n").build()).ok());
  EXPECT_EQ(tree(root()), (Tree{"1.0.1/", "1.0.1/index.html", "1.0.1/new.js", "1.0.1/version.json",
                                "current.json"}));
  EXPECT_EQ(read_file(root() / "1.0.1/index.html"), "two");
}

TEST_F(InstallTest, LeftOverStagingIsReplaced) {
  write_file(root() / "1.0.1.tmp/stale.js", "stale");
  ASSERT_TRUE(install("1.0.1", ZipBuilder().file("index.html", "ok").build()).ok());
  EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1.tmp"));
  EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1/stale.js"));
}

TEST_F(InstallTest, RefusesVersionsThatAreNotOneFolderName) {
  for (const std::string& version :
       std::vector<std::string>{"", ".", "..", "a/b", "../x", std::string("a\0b", 3)}) {
    const auto result = install(version, ZipBuilder().file("index.html", "ok").build());
    EXPECT_FALSE(result.ok()) << version;
  }
  EXPECT_FALSE(std::filesystem::exists(root()));
}

struct BrokenArchive {
  const char* name;
  std::string zip;
  const char* prefix;
};

TEST_F(InstallTest, BrokenArchivesFailWithTheirMessages) {
  const std::vector<BrokenArchive> cases = {
      {"not_zip", "this is not a zip", "资源包不是有效的 zip："},
      {"empty", "", "资源包不是有效的 zip："},
      {"unsupported_method",
       ZipBuilder()
           .file("index.html", "ok")
           .entry({.name = "x.bin", .content = "abc", .method_override = 98})
           .build(),
       "读取资源包条目失败："},
      {"encrypted",
       ZipBuilder().entry({.name = "index.html", .content = "abc", .encrypted_flag = true}).build(),
       "读取资源包条目失败："},
      {"bad_crc",
       ZipBuilder()
           .entry({.name = "index.html", .content = "abc", .deflate = true, .corrupt_crc = true})
           .build(),
       "解压文件失败："},
      {"file_then_dir_of_same_name",
       ZipBuilder().file("index.html", "ok").file("a", "file").file("a/b.js", "x").build(),
       "创建目录失败："},
      {"dir_then_file_of_same_name",
       ZipBuilder().file("index.html", "ok").dir("a/").file("a", "file").build(), "写入文件失败："},
  };
  for (const auto& c : cases) {
    const auto result = install("1.0.1", c.zip);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_TRUE(result.error().starts_with(c.prefix)) << c.name << ": " << result.error();
    EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "current.json")) << c.name;
  }
}

TEST_F(InstallTest, FailedInstallKeepsThePreviousPackageServed) {
  ASSERT_TRUE(install("1.0.1", ZipBuilder().file("index.html", "one").build()).ok());
  ASSERT_FALSE(install("1.0.2", ZipBuilder().file("dist/index.html", "two").build()).ok());
  EXPECT_EQ(marker_version(root()), "1.0.1");
  EXPECT_EQ(read_file(root() / "1.0.1/index.html"), "one");
}

TEST_F(InstallTest, ObserverSeesTheStepsInOrder) {
  std::vector<InstallStep> steps;
  const auto zip = ZipBuilder().file("index.html", "ok").file("a.js", "a").build();
  ASSERT_TRUE(install_package(root(), "1", zip, [&](InstallStep s) { steps.push_back(s); }).ok());
  EXPECT_EQ(steps, (std::vector<InstallStep>{InstallStep::entry_written, InstallStep::entry_written,
                                             InstallStep::staged, InstallStep::switched,
                                             InstallStep::marked}));
}

TEST_F(InstallTest, PrunesByByteOrderKeepingOneOlderVersion) {
  const auto zip = ZipBuilder().file("index.html", "ok").build();
  ASSERT_TRUE(install("1.0.9", zip).ok());
  ASSERT_TRUE(install("1.0.10", zip).ok());
  write_file(root() / "0.9.0.tmp/x", "left over");
  write_file(root() / "notes.txt", "a file, not a version");
  ASSERT_TRUE(install("1.0.11", zip).ok());
  EXPECT_TRUE(std::filesystem::exists(root() / "1.0.9"));
  EXPECT_FALSE(std::filesystem::exists(root() / "1.0.10"));
  EXPECT_TRUE(std::filesystem::exists(root() / "1.0.11"));
  EXPECT_TRUE(std::filesystem::exists(root() / "0.9.0.tmp"));
  EXPECT_TRUE(std::filesystem::exists(root() / "notes.txt"));
  EXPECT_EQ(marker_version(root()), "1.0.11");
}

TEST(Prune, IgnoresLinksStagingAndNonUtf8Names) {
  testing::TempDir dir;
  const auto& root = dir.path();
  for (const char* name : {"a", "b", "c", "z.tmp", "new"}) {
    std::filesystem::create_directories(root / name);
  }
  std::filesystem::create_directories(root / "\xff");  // not UTF-8: never a candidate
  std::filesystem::create_directory_symlink(root / "a", root / "zz-link");
  prune_versions(root, "new");
  // The link is no candidate and stays, though the folder it pointed to ("a") is gone.
  EXPECT_EQ(tree(root), (Tree{"c/", "new/", "z.tmp/", "\xff/", "zz-link"}));
  EXPECT_TRUE(std::filesystem::is_symlink(root / "zz-link"));
}

TEST(Prune, FewerThanTwoCandidatesRemovesNothing) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "1.0.0");
  std::filesystem::create_directories(dir.path() / "2.0.0");
  prune_versions(dir.path(), "2.0.0");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "1.0.0"));
  prune_versions(dir.path() / "missing", "x");  // an unreadable root is not an error
}

TEST(MarkerReading, ExtraKeysAndWrongTypesOfOtherMembers) {
  testing::TempDir dir;
  write_file(dir.path() / "1.0.1/index.html", "ok");
  write_file(dir.path() / "current.json",
             R"({"installed_at":"yesterday","version":"1.0.1","channel":"beta"})");
  const auto source = frontend::read_hot_source(dir.path());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->version, "1.0.1");

  write_file(dir.path() / "current.json", R"({"version":"1.0.2"})");  // no such folder
  EXPECT_FALSE(frontend::read_hot_source(dir.path()));
}

}  // namespace
}  // namespace korva::hotupdate
