/*
 * Runs install_package end to end against a fresh temporary folder. Each test builds a zip in
 * memory with ZipBuilder, installs it under data/frontend, and then checks the resulting tree, the
 * current.json marker, the exact error text and the observer's step sequence. Trees are compared
 * whole with tree(), so any extra or leftover file fails a test. InstallLimitsTest adds the size
 * limits, checked before unpacking and while inflating. The last suites call prune_versions
 * directly and check how frontend::read_hot_source treats a hand-written marker.
 */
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
  // Sits two levels below the temporary folder, so every install must create it. This also leaves
  // room to check that nothing escaped into data/ above it.
  std::filesystem::path root() const { return dir_.path() / "data" / "frontend"; }
  Status install(std::string_view version, const std::string& zip) {
    return install_package(root(), version, zip);
  }
  static std::string marker_version(const std::filesystem::path& root) {
    return frontend::parse_version_member(read_file(root / "current.json")).value_or("<none>");
  }

  // Removed with its whole tree when the fixture is destroyed, so each test starts with no root
  // folder at all.
  testing::TempDir dir_;
};

// A package with index.html at its top level is unpacked into a folder named after the version.
// The package's own version.json is kept byte for byte, and current.json is written beside the
// version folder.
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
  // The timestamp varies, so only the fixed text around it is compared: installed_at first,
  // version last, two-space indent.
  EXPECT_TRUE(marker.starts_with("{\n  \"installed_at\": ")) << marker;
  EXPECT_TRUE(marker.ends_with(",\n  \"version\": \"1.0.1\"\n}")) << marker;  // no final newline
  const auto source = frontend::read_hot_source(root());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->version, "1.0.1");
}

// 1700000000 is just a fixed timestamp for exact comparison. A lone 0xff byte is not valid UTF-8,
// so marker_text refuses it.
TEST_F(InstallTest, MarkerTextIsSortedPrettyAndHasNoFinalNewline) {
  EXPECT_EQ(*marker_text("v2", 1700000000),
            "{\n  \"installed_at\": 1700000000,\n  \"version\": \"v2\"\n}");
  EXPECT_EQ(*version_file_text("v2"), "{\n  \"version\": \"v2\"\n}");
  EXPECT_FALSE(marker_text(std::string("\xff"), 1).ok());
}

// The index.html inside dist/ does not count; only the archive's top level is searched. The
// failure removes staging, and root is left existing but empty, because tree() would throw on a
// missing folder.
TEST_F(InstallTest, TopLevelFolderWithoutIndexFailsAndRemovesStaging) {
  const auto zip = ZipBuilder().dir("dist/").file("dist/index.html", "x").build();
  const auto result = install("1.0.1", zip);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "资源包内缺少 index.html，已放弃本次更新");
  EXPECT_EQ(tree(root()), Tree{});
}

// Entries that climb out with "..", start with "/" or hold a NUL byte are skipped, not fatal. The
// install still succeeds, holding only index.html plus a generated version.json.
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

// "a/../b.txt" stays inside the package and resolves to b.txt at its top. The folder a/ is still
// created on the way.
TEST_F(InstallTest, DotDotInsideTheArchiveLandsAtTheTop) {
  const auto zip = ZipBuilder().file("a/../b.txt", "b").file("index.html", "ok").build();
  ASSERT_TRUE(install("1.0.1", zip).ok());
  EXPECT_EQ(tree(root() / "1.0.1"), (Tree{"a/", "b.txt", "index.html", "version.json"}));
  EXPECT_EQ(read_file(root() / "1.0.1/b.txt"), "b");
}

// A name ending in a backslash is still taken as a directory entry, and the backslash stays part
// of its name. No version.json in the package means one is generated with version_file_text's
// layout.
TEST_F(InstallTest, DirectoriesOnlyPlusIndexGetsGeneratedVersionFile) {
  const auto zip =
      ZipBuilder().dir("assets/").dir("assets/img/").dir("odd\\").file("index.html", "ok").build();
  ASSERT_TRUE(install("v1.0.1", zip).ok());
  EXPECT_EQ(tree(root() / "v1.0.1"),
            (Tree{"assets/", "assets/img/", "odd\\/", "index.html", "version.json"}));
  EXPECT_EQ(read_file(root() / "v1.0.1/version.json"), "{\n  \"version\": \"v1.0.1\"\n}");
}

// The second install replaces rather than merges, so old.js from the first package is gone
// afterwards.
TEST_F(InstallTest, SameVersionTwiceReplacesTheFolderCompletely) {
  ASSERT_TRUE(
      install("1.0.1", ZipBuilder().file("index.html", "one").file("old.js", "o").build()).ok());
  ASSERT_TRUE(
      install("1.0.1", ZipBuilder().file("index.html", "two").file("new.js", "n").build()).ok());
  EXPECT_EQ(tree(root()), (Tree{"1.0.1/", "1.0.1/index.html", "1.0.1/new.js", "1.0.1/version.json",
                                "current.json"}));
  EXPECT_EQ(read_file(root() / "1.0.1/index.html"), "two");
}

// A <version>.tmp staging folder from an earlier run is cleared before unpacking, so none of its
// files reach the final folder.
TEST_F(InstallTest, LeftOverStagingIsReplaced) {
  write_file(root() / "1.0.1.tmp/stale.js", "stale");
  ASSERT_TRUE(install("1.0.1", ZipBuilder().file("index.html", "ok").build()).ok());
  EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1.tmp"));
  EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1/stale.js"));
}

// Anything that is not one plain path component (empty, ".", "..", containing "/" or a NUL) is
// refused before root is even created.
TEST_F(InstallTest, RefusesVersionsThatAreNotOneFolderName) {
  for (const std::string& version :
       std::vector<std::string>{"", ".", "..", "a/b", "../x", std::string("a\0b", 3)}) {
    const auto result = install(version, ZipBuilder().file("index.html", "ok").build());
    EXPECT_FALSE(result.ok()) << version;
  }
  EXPECT_FALSE(std::filesystem::exists(root()));
}

// name labels the failing case in messages; prefix is the expected start of the error text.
struct BrokenArchive {
  const char* name;
  std::string zip;
  const char* prefix;
};

// Each broken archive fails with its own message prefix. The last two cases fail on the filesystem
// when a file and a folder share a name, in either order.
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
    // Only the final folder and the marker are checked here; a failed unpack may leave staging
    // behind, as OtherFailuresKeepTheirMessagesAndStaging shows.
    EXPECT_FALSE(std::filesystem::exists(root() / "1.0.1")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "current.json")) << c.name;
  }
}

// The second package has index.html only under dist/, so it is refused. The marker still names
// 1.0.1 and its files are untouched.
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

// Byte order puts 1.0.10 < 1.0.11 < 1.0.9. After installing 1.0.11, the byte-greatest other
// version, 1.0.9, is kept and 1.0.10 is removed. The .tmp folder and the plain file are not
// candidates and stay.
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

// Size limits: refusals before anything is written, and while writing when the central
// directory lies. A refused package leaves no staging folder and the previous one served.
class InstallLimitsTest : public InstallTest {
 protected:
  // Installs with the given limits, recording the steps the install reached.
  Status install_with(const std::string& zip, const PackageLimits& limits) {
    // Cleared so steps_ holds only this call's steps, which the limit tests check for emptiness.
    steps_.clear();
    return install_package(
        root(), "1.0.2", zip, [this](InstallStep s) { steps_.push_back(s); }, limits);
  }
  // A refused 1.0.2 must leave neither staging nor a version folder, and the marker and files of
  // 1.0.1 must be unchanged.
  void expect_nothing_left(const std::string& what) {
    EXPECT_FALSE(std::filesystem::exists(root() / "1.0.2.tmp")) << what;
    EXPECT_FALSE(std::filesystem::exists(root() / "1.0.2")) << what;
    EXPECT_EQ(marker_version(root()), "1.0.1") << what;
    EXPECT_EQ(read_file(root() / "1.0.1/index.html"), "one") << what;
  }
  // Every limits test starts with 1.0.1 installed, so each refusal can be checked against a
  // package still being served.
  void SetUp() override {
    ASSERT_TRUE(install("1.0.1", ZipBuilder().file("index.html", "one").build()).ok());
  }

  std::vector<InstallStep> steps_;
};

TEST_F(InstallLimitsTest, DefaultsAreGenerous) {
  const PackageLimits limits;
  EXPECT_EQ(limits.max_download_bytes, std::uint64_t{256} * 1024 * 1024);
  EXPECT_EQ(limits.max_unpacked_bytes, std::uint64_t{1024} * 1024 * 1024);
  EXPECT_EQ(limits.max_entries, 20000u);
  EXPECT_EQ(limits.download_seconds, 60);
}

// message is compared exactly; an empty message marks a case that must install.
struct LimitCase {
  const char* name;
  std::string zip;
  PackageLimits limits;
  const char* message;  // exact; empty when the package installs
};

TEST_F(InstallLimitsTest, CentralDirectoryIsCheckedBeforeAnythingIsWritten) {
  // Builds count entries: index.html plus count-1 directory entries, so directories count toward
  // max_entries too.
  auto entries = [](int count) {
    ZipBuilder zip;
    zip.file("index.html", "ok");
    for (int i = 1; i < count; ++i) zip.dir("d" + std::to_string(i) + "/");
    return zip.build();
  };
  const std::string two_of_600 = ZipBuilder()
                                     .file("index.html", std::string(600, 'i'))
                                     .file("a.js", std::string(600, 'a'))
                                     .build();
  // Stated sizes of 3.75 GiB over a few bytes of stored data: refused by the default limits.
  const std::string huge_claim =
      ZipBuilder()
          .file("index.html", "ok")
          .entry({.name = "big.bin", .content = "x", .stated_size = 0xF0000000u})
          .build();
  // two_of_600 states 600 + 600 = 1200 unpacked bytes, so a cap of 1200 passes and 1199 fails. The
  // huge claim exceeds the default 1073741824 bytes by its stated size alone.
  const std::vector<LimitCase> cases = {
      {"sizes_at_the_cap", two_of_600, {.max_unpacked_bytes = 1200}, ""},
      {"sizes_over_the_cap",
       two_of_600,
       {.max_unpacked_bytes = 1199},
       "解压文件失败：the package unpacks to more than the limit of 1199 bytes"},
      {"claim_over_the_default_cap",
       huge_claim,
       {},
       "解压文件失败：the package unpacks to more than the limit of 1073741824 bytes"},
      {"entries_at_the_cap", entries(3), {.max_entries = 3}, ""},
      {"entries_over_the_cap",
       entries(4),
       {.max_entries = 3},
       "解压文件失败：the package holds 4 entries, more than the limit of 3"},
      {"entries_over_the_default_cap",
       entries(20001),
       {},
       "解压文件失败：the package holds 20001 entries, more than the limit of 20000"},
  };
  for (const auto& c : cases) {
    const auto result = install_with(c.zip, c.limits);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(result.ok()) << c.name << ": " << result.error();
      // A successful case installed 1.0.2 and moved the marker. Deleting 1.0.2 and reinstalling
      // 1.0.1 restores the state expect_nothing_left checks for the next case.
      std::filesystem::remove_all(root() / "1.0.2");
      ASSERT_TRUE(install("1.0.1", ZipBuilder().file("index.html", "one").build()).ok());
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
    // Refusals from the central directory come before any entry is written.
    EXPECT_TRUE(steps_.empty()) << c.name;  // not one entry written
    expect_nothing_left(c.name);
  }
}

// The archive's stated sizes pass the up-front check, so this can only be caught while inflating.
// The install stops at the bomb, and after.js is never written.
TEST_F(InstallLimitsTest, EntryInflatingBeyondItsStatedSizeStopsTheInstall) {
  // The directory says 10 bytes; the deflated data holds 4 MiB.
  const std::string bomb = ZipBuilder()
                               .file("index.html", "ok")
                               .entry({.name = "assets/bomb.bin",
                                       .content = std::string(std::size_t{4} << 20, '\0'),
                                       .deflate = true,
                                       .stated_size = 10})
                               .file("after.js", "never reached")
                               .build();
  // Guards that the 4 MiB of zeros really compressed, so only the inflated size matters here.
  ASSERT_LT(bomb.size(), std::size_t{64} << 10);
  // With the default cap, and with one the stated sizes just fit.
  for (const PackageLimits& limits :
       {PackageLimits{}, PackageLimits{.max_unpacked_bytes = 2 + 10 + 13}}) {
    const auto result = install_with(bomb, limits);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "解压文件失败：entry assets/bomb.bin inflates beyond its stated size of 10 bytes");
    EXPECT_EQ(steps_, std::vector<InstallStep>{InstallStep::entry_written});  // index.html only
    // A size refusal found mid-unpack still clears the staging folder.
    expect_nothing_left("bomb");
  }
}

TEST_F(InstallLimitsTest, OtherFailuresKeepTheirMessagesAndStaging) {
  // A broken entry is no size refusal: its partly filled staging folder stays for the next
  // install of the version to clear.
  const auto zip =
      ZipBuilder()
          .file("index.html", "ok")
          .entry({.name = "a.js", .content = "abc", .deflate = true, .corrupt_crc = true})
          .build();
  // index.html is written before the corrupt a.js fails its CRC check, which is why staging keeps
  // index.html.
  const auto result = install_with(zip, {});
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("解压文件失败：")) << result.error();
  // The message must not read like a size refusal.
  EXPECT_EQ(result.error().find("limit"), std::string::npos) << result.error();
  EXPECT_TRUE(std::filesystem::exists(root() / "1.0.2.tmp/index.html"));
  EXPECT_EQ(marker_version(root()), "1.0.1");
}

// Candidates are a, b, c and new. Current new stays, along with c, the byte-greatest other. a and
// b go. z.tmp, the non-UTF-8 folder and the link are ignored.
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

// Besides the current 2.0.0 there is one other version, and it is kept.
TEST(Prune, FewerThanTwoCandidatesRemovesNothing) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "1.0.0");
  std::filesystem::create_directories(dir.path() / "2.0.0");
  prune_versions(dir.path(), "2.0.0");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "1.0.0"));
  prune_versions(dir.path() / "missing", "x");  // an unreadable root is not an error
}

// read_hot_source needs only a string version whose folder exists. A non-number installed_at and
// unknown keys do not stop it.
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
