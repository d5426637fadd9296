/*
 * Converts a BackupManifest to and from JSON and decides which entry names a backup may hold.
 * parse_manifest is the gate extract_backup_archive relies on: it fails on the first bad field and
 * returns the entries in file order.
 */
#include "platform/backup_manifest.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/upload_store.hpp"

namespace korva::server {
namespace {

// Exactly 64 characters, lower case only, the form hex produces in the archive code; upper-case
// digits are refused.
bool is_sha256_hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// The part after "uploads/" must pass UploadStore::is_upload_name. So "uploads/12/202401/<32
// hex>.png" is accepted, while "uploads/../x" is refused because ".." is not digits.
bool is_backup_entry_name(std::string_view name) {
  if (name == kDatabaseEntry) return true;
  return name.starts_with(kUploadsPrefix) &&
         UploadStore::is_upload_name(name.substr(kUploadsPrefix.size()));
}

std::string manifest_json(const BackupManifest& manifest) {
  nlohmann::json files = nlohmann::json::array();
  for (const auto& entry : manifest.entries) {
    files.push_back({{"name", entry.name}, {"size", entry.size}, {"sha256", entry.sha256}});
  }
  const nlohmann::json out = {{"format", "korva-backup"},
                              {"version", kBackupFormatVersion},
                              {"created_at", manifest.created_at},
                              {"database", manifest.database},
                              {"files", files}};
  // Indents by one space per level.
  return out.dump(1);
}

korva::Result<BackupManifest> parse_manifest(std::string_view text) {
  const auto bad = [](std::string_view why) {
    return korva::prefixed("备份文件的目录无效：", why);
  };
  // Parsing without exceptions yields a discarded value on a syntax error instead of throwing.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return bad("不是 JSON 对象");
  // value with a null default makes a missing field null, so it fails the type and value checks
  // that follow instead of throwing.
  if (doc.value("format", nlohmann::json()) != "korva-backup") return bad("不是柯沃掌柜的备份");
  const auto version = doc.value("version", nlohmann::json());
  if (!version.is_number_integer() || version.get<std::int64_t>() != kBackupFormatVersion) {
    return bad("备份格式版本不受支持");
  }
  BackupManifest manifest;
  // created_at is optional; when it is missing or not an integer, it stays 0.
  if (const auto created = doc.value("created_at", nlohmann::json()); created.is_number_integer())
    manifest.created_at = created.get<std::int64_t>();
  const auto database = doc.value("database", nlohmann::json());
  // Only "sqlite" is accepted. The parsed manifest keeps its default database value rather than
  // copying this field.
  if (database != "sqlite") return bad("只能恢复 SQLite 数据库的备份");
  const auto files = doc.value("files", nlohmann::json());
  if (!files.is_array()) return bad("缺少文件列表");
  std::set<std::string> seen;
  for (const auto& file : files) {
    if (!file.is_object()) return bad("文件项不是对象");
    const auto name = file.value("name", nlohmann::json());
    const auto size = file.value("size", nlohmann::json());
    const auto sum = file.value("sha256", nlohmann::json());
    if (!name.is_string() || !is_backup_entry_name(name.get<std::string>())) {
      return bad("文件名不允许：" + name.dump());
    }
    // is_number_unsigned refuses negative sizes, which parse as signed integers, and fractional
    // ones.
    if (!size.is_number_unsigned() || size.get<std::uint64_t>() > kMaxEntryBytes) {
      return bad("文件大小无效：" + name.get<std::string>());
    }
    if (!sum.is_string() || !is_sha256_hex(sum.get<std::string>())) {
      return bad("校验和无效：" + name.get<std::string>());
    }
    // Duplicates are caught only after the per-field checks, so a bad field is reported first.
    if (!seen.insert(name.get<std::string>()).second) {
      return bad("文件重复：" + name.get<std::string>());
    }
    manifest.entries.push_back(
        {name.get<std::string>(), size.get<std::uint64_t>(), sum.get<std::string>()});
  }
  // A manifest listing only uploads is refused.
  if (!seen.contains(std::string(kDatabaseEntry))) return bad("缺少数据库文件");
  return manifest;
}

}  // namespace korva::server
