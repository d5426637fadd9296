// Backup archives: what a backup writes reads back file for file; an archive is refused
// before anything is written outside its folder when its manifest or contents are not what
// a backup writes (unknown or escaping names, a changed file, a file larger than listed, a
// missing database, no manifest, not a ZIP file).
#include "platform/backup_archive.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/crypto.hpp"

namespace korva::server {
namespace {

namespace fs = std::filesystem;

// An upload path of the shape a backup stores (uploads/<number>/<six digits>/<32 hex>.png); it is
// read back in the round trip, while "uploads/1/2/x.sh" below is refused by its name.
const std::string kUpload = "uploads/7/202612/0123456789abcdef0123456789abcdef.png";

// Reads the whole file in binary mode so embedded NUL bytes survive the comparison; a file that
// cannot be opened yields an empty string rather than throwing.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One member of a hand-made ZIP: its stored name and its exact bytes.
struct Entry {
  std::string name;
  std::string bytes;
};

// A ZIP file of exactly `entries` (the test's own, not necessarily a valid backup).
void write_zip(const fs::path& path, const std::vector<Entry>& entries) {
  // ZIP_TRUNCATE replaces any earlier file at the path; a failed ASSERT here returns only from
  // write_zip, so the caller keeps going.
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(za, nullptr);
  for (const auto& entry : entries) {
    // With a last argument of 0, libzip neither copies nor frees the buffer and reads it at
    // zip_close, so `entries` must outlive that call; it does, since it is the caller's vector.
    zip_source_t* source = zip_source_buffer(za, entry.bytes.data(), entry.bytes.size(), 0);
    ASSERT_GE(zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << entry.name;
  }
  ASSERT_EQ(zip_close(za), 0);
}

// A manifest record built from the expected content; the refusal cases then store other bytes
// under the name so the size or the SHA-256 no longer matches.
nlohmann::json listed(const std::string& name, const std::string& bytes) {
  return {{"name", name}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}};
}

// Wraps a files list in the top-level fields of a version 1 manifest; the cases that need another
// format or version write raw JSON instead.
std::string manifest(const std::vector<nlohmann::json>& files) {
  return nlohmann::json{{"format", "korva-backup"},
                        {"version", 1},
                        {"created_at", 1},
                        {"database", "sqlite"},
                        {"files", files}}
      .dump();
}

class BackupArchiveTest : public ::testing::Test {
 protected:
  // crypto_init must succeed before random_hex and sha256_hex are used; each test gets its own
  // random folder with an "out" subfolder, and TearDown removes the whole folder.
  void SetUp() override {
    ASSERT_TRUE(crypto_init());
    dir_ = fs::temp_directory_path() / ("korva-archive-" + random_hex(6));
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BackupArchiveTest, WhatIsWrittenReadsBackFileForFile) {
  std::ofstream(dir_ / "db") << "SQLite format 3";
  // Building the std::string with an explicit length of 6 keeps the NUL byte; the plain literal
  // would end after "\x89PNG".
  std::ofstream(dir_ / "pic", std::ios::binary) << std::string("\x89PNG\0\1", 6);
  const std::vector<ArchiveFile> files = {{"korva.db", dir_ / "db"}, {kUpload, dir_ / "pic"}};
  const auto written = write_backup_archive(dir_ / "b.zip", files, 1700000000);
  ASSERT_TRUE(written) << written.error();
  // After a successful write, no b.zip.part is left beside the archive.
  EXPECT_FALSE(fs::exists(dir_ / "b.zip.part"));
  // Others get no permission bits on the finished archive.
  EXPECT_EQ(fs::status(dir_ / "b.zip").permissions() & fs::perms::others_all, fs::perms::none);
  // Never over an existing file.
  EXPECT_FALSE(write_backup_archive(dir_ / "b.zip", files, 1));

  const auto read = extract_backup_archive(dir_ / "b.zip", dir_ / "out");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->created_at, 1700000000);
  // Two entries for the two files written; the manifest is not counted among them.
  ASSERT_EQ(read->entries.size(), 2u);
  EXPECT_EQ(read_bytes(dir_ / "out" / "korva.db"), "SQLite format 3");
  EXPECT_EQ(read_bytes(dir_ / "out" / kUpload), std::string("\x89PNG\0\1", 6));
}

TEST_F(BackupArchiveTest, RefusesArchivesABackupDoesNotWrite) {
  const std::string db = "SQLite format 3";
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    const char* message;
  };
  // Several cases list names that are absent from the ZIP (the absolute name, the odd upload
  // shape), so their refusal must come from the name check and not from a missing file.
  const std::vector<Case> cases = {
      {"a changed database",
       {{"korva-backup.json", manifest({listed("korva.db", db)})}, {"korva.db", "SQLite format 4"}},
       "内容与目录所记的不符"},
      {"a file larger than listed",
       {{"korva-backup.json", manifest({listed("korva.db", db)})}, {"korva.db", db + "extra"}},
       "比目录所记的大"},
      {"an entry the manifest does not list",
       {{"korva-backup.json", manifest({listed("korva.db", db)})},
        {"korva.db", db},
        {"../../etc/cron.d/x", "boom"}},
       "目录未列出的文件"},
      {"a listed name escaping the folder",
       {{"korva-backup.json", manifest({listed("korva.db", db), listed("uploads/../../x", "x")})},
        {"korva.db", db},
        {"uploads/../../x", "x"}},
       "文件名不允许"},
      {"an absolute name",
       {{"korva-backup.json", manifest({listed("korva.db", db), listed("/etc/passwd", "x")})},
        {"korva.db", db}},
       "文件名不允许"},
      {"an upload of another shape",
       {{"korva-backup.json", manifest({listed("korva.db", db), listed("uploads/1/2/x.sh", "x")})},
        {"korva.db", db}},
       "文件名不允许"},
      {"a name listed twice",
       {{"korva-backup.json", manifest({listed("korva.db", db), listed("korva.db", db)})},
        {"korva.db", db}},
       "文件重复"},
      {"no database",
       {{"korva-backup.json", manifest({listed(kUpload, "x")})}, {kUpload, "x"}},
       "缺少数据库文件"},
      {"a listed file missing",
       {{"korva-backup.json", manifest({listed("korva.db", db)})}},
       "缺少文件"},
      {"no manifest", {{"korva.db", db}}, "缺少 korva-backup.json"},
      {"another format",
       {{"korva-backup.json", R"({"format":"zip","version":1,"files":[]})"}, {"korva.db", db}},
       "不是柯沃掌柜的备份"},
      {"a newer format version",
       {{"korva-backup.json",
         R"({"format":"korva-backup","version":2,"database":"sqlite","files":[]})"}},
       "版本不受支持"},
      {"a manifest that is not JSON", {{"korva-backup.json", "{files"}}, "不是 JSON 对象"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // n numbers each case's archive and target folder so that no case sees files from an earlier
    // one.
    const auto archive = dir_ / ("case" + std::to_string(++n) + ".zip");
    write_zip(archive, c.entries);
    const auto into = dir_ / ("into" + std::to_string(n));
    const auto read = extract_backup_archive(archive, into);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(c.message), std::string::npos) << read.error();
    // An escaping write of "uploads/../../x" into dir_/intoN would resolve to intoN/uploads/.. =
    // intoN, then intoN/.. = dir_, landing at dir_/x.
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    // Likewise "../../etc/cron.d/x" from intoN would reach an etc folder two levels above into.
    EXPECT_FALSE(fs::exists(into / ".." / ".." / "etc"));
  }
  // Plain text under a .zip name; only the refusal is checked, not its message.
  std::ofstream(dir_ / "plain.zip") << "not a zip file at all";
  EXPECT_FALSE(extract_backup_archive(dir_ / "plain.zip", dir_ / "plain"));
}

}  // namespace
}  // namespace korva::server
