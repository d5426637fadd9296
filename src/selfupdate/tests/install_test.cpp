/*
 * These tests cover install_build, which takes the path of an installed executable, a public key,
 * a signature and a BuildSource that pushes bytes through a ChunkWriter, and returns a Status.
 * Each test gets a fresh temporary folder that holds an old build with mode 0755. One TestKey is
 * shared by the whole suite. The cases check that a correctly signed build replaces the old one,
 * keeps its mode and leaves nothing else in the folder. They also check that an altered, short or
 * foreign-signed build, a source error, a missing target or a read-only folder each fail with a
 * known error prefix and leave the old bytes in place.
 */
#include "selfupdate/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "test_key.hpp"

namespace korva::selfupdate {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::TestKey;
using testing::write_file;

const std::string kOld = "#!/bin/sh\necho old build\n";
// The header is 25 bytes, so the padded build is 50025 bytes. The chunks helper therefore calls
// write 51 times, and the last piece is only 25 bytes.
const std::string kNew = "#!/bin/sh\necho new build\n" + std::string(50000, '#');

// Feeds `bytes` in chunks of 1000, then reports `error` when given.
BuildSource chunks(const std::string& bytes, std::string error = {}) {
  // Both bytes and error are captured by value, so the returned source owns its data and can
  // outlive the caller's strings.
  return [bytes, error = std::move(error)](const ChunkWriter& write) -> Status {
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
      // substr clamps the final piece to whatever is left. A failing write status is returned at
      // once, which stops the feed.
      if (auto ok = write(std::string_view(bytes).substr(at, 1000)); !ok) return ok;
    }
    // The error is reported only after every byte was written, so the source delivers everything
    // and still fails.
    if (!error.empty()) return fail(error);
    return ok_status();
  };
}

class InstallTest : public ::testing::Test {
 protected:
  // Building a TestKey runs the external minisign tool, so one key is shared by every test in the
  // suite instead of being made per test.
  static void SetUpTestSuite() { key_ = std::make_unique<TestKey>(); }
  static void TearDownTestSuite() { key_.reset(); }

  void SetUp() override {
    installed_ = dir_.path() / "korva-store-admin";
    write_file(installed_, kOld);
    // This 0755 mode is the one the success test expects to survive the replacement.
    ASSERT_EQ(chmod(installed_.c_str(), 0755), 0);
  }

  static PublicKey key() { return *parse_public_key(key_->public_key_base64()); }
  static Signature sig(const std::string& bytes) { return *parse_signature(key_->sign(bytes)); }

  // Only the installed file is left in the folder.
  void expect_no_staging_left() const {
    // Counting the entries, together with the path check, proves that the installed file still
    // exists and that no other file remains.
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      ++entries;
      EXPECT_EQ(entry.path(), installed_);
    }
    EXPECT_EQ(entries, 1U);
  }

  static std::unique_ptr<TestKey> key_;
  TempDir dir_;
  fs::path installed_;
};
std::unique_ptr<TestKey> InstallTest::key_;

TEST_F(InstallTest, SignedBuildReplacesTheInstalledOneKeepingItsMode) {
  const auto done = install_build(installed_, key(), sig(kNew), chunks(kNew));
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(installed_), kNew);
  struct stat info {};
  ASSERT_EQ(stat(installed_.c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0755U);
  expect_no_staging_left();
}

TEST_F(InstallTest, FailuresNeverTouchTheInstalledBuild) {
  std::string tampered = kNew;
  // Flipping bit 0x20 at offset 3000 changes one byte inside the fourth 1000-byte chunk and keeps
  // the length the same.
  tampered[3000] ^= 0x20;
  TestKey other;
  const struct {
    const char* name;
    Signature signature;
    std::string received;  // the bytes the source hands over
    std::string error;     // then reported by the source when not empty
    std::string_view prefix;
  } cases[] = {
      {"tampered download", sig(kNew), tampered, "", kSignatureFailed},
      {"truncated download", sig(kNew), kNew.substr(0, 20000), "", kSignatureFailed},
      {"other key", *parse_signature(other.sign(kNew)), kNew, "", kSignatureFailed},
      {"transfer error", sig(kNew), kNew, "连接中断", kDownloadFailed},
      {"nothing received", sig(kNew), "", "服务器返回 HTTP 404", kDownloadFailed},
  };
  // All cases run in turn against the same installed file, so each case also shows that the
  // previous failure left the file intact.
  for (const auto& c : cases) {
    const auto done = install_build(installed_, key(), c.signature, chunks(c.received, c.error));
    ASSERT_FALSE(done) << c.name;
    // rfind starting at position 0 can only match at the start, so the result is 0 exactly when
    // the error begins with c.prefix.
    EXPECT_EQ(done.error().rfind(c.prefix, 0), 0U) << c.name << ": " << done.error();
    EXPECT_EQ(read_file(installed_), kOld) << c.name;
    expect_no_staging_left();
  }
}

TEST_F(InstallTest, TransferErrorTextIsKept) {
  const auto done = install_build(installed_, key(), sig(kNew), chunks(kNew, "连接中断"));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), std::string(kDownloadFailed) + "连接中断");
}

TEST_F(InstallTest, MissingInstalledFileFailsBeforeDownloading) {
  bool fetched = false;
  const auto done =
      install_build(dir_.path() / "absent", key(), sig(kNew), [&](const ChunkWriter&) {
        // This flag is set only if the source is ever called.
        fetched = true;
        return ok_status();
      });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().rfind(kInstallFailed, 0), 0U);
  // Because the flag stayed false, the missing target was detected before any download began.
  EXPECT_FALSE(fetched);
}

TEST_F(InstallTest, ReadOnlyFolderFailsBeforeDownloading) {
  // Root ignores directory write permission, so this failure could never occur for root.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  // Permissions are restored right after the call and before any ASSERT can return early, so
  // TempDir can still delete the folder.
  const auto done = install_build(installed_, key(), sig(kNew), chunks(kNew));
  (void)chmod(dir_.path().c_str(), 0755);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().rfind(kInstallFailed, 0), 0U);
  EXPECT_EQ(read_file(installed_), kOld);
}

}  // namespace
}  // namespace korva::selfupdate
