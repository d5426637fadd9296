/*
 * Builds and unpacks the backup ZIP. Writing hashes every file first, then adds the manifest and
 * the files to `<target>.part`, closes it and renames it onto `target`. Reading opens the archive
 * with consistency checks and reads a size-bounded manifest. It then requires every other entry to
 * be listed exactly once, and streams each listed entry into `into`, checking its size and SHA-256
 * against the manifest. Sha256 and the 64 KiB chunk loop are shared by both directions, so a file
 * hashed at write time can be compared byte for byte at read time.
 */
#include "platform/backup_archive.hpp"

#include <sodium.h>
#include <zip.h>

#include <array>
#include <fstream>
#include <memory>
#include <set>

namespace korva::server {
namespace {

// 65536 bytes per read. This sizes the stack buffers in describe and extract_entry.
constexpr std::size_t kChunk = std::size_t{1} << 16;

// Each byte becomes two lower-case digits, high nibble first; for example 0x3c gives "3c". The
// lower case matches what parse_manifest accepts, so sums are compared as plain strings.
std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

// Wraps libsodium's incremental SHA-256: any number of add calls, then one finish, which ends the
// digest and returns it as hex.
class Sha256 {
 public:
  Sha256() { crypto_hash_sha256_init(&state_); }
  void add(const char* data, std::size_t size) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(data), size);
  }
  std::string finish() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
    crypto_hash_sha256_final(&state_, out.data());
    return hex(out.data(), out.size());
  }

 private:
  crypto_hash_sha256_state state_{};
};

// Hashes and measures one file in kChunk reads. A 150000-byte file reads 65536, 65536, then 18928
// bytes. The last short read still counts, because gcount reports it even though the stream has
// failed.
korva::Result<BackupEntry> describe(const ArchiveFile& file) {
  std::ifstream in(file.path, std::ios::binary);
  if (!in) return korva::fail("无法读取 " + file.path.string());
  Sha256 sum;
  std::uint64_t size = 0;
  std::array<char, kChunk> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    sum.add(buffer.data(), got);
    size += got;
  }
  // At end of file only failbit and eofbit are set; bad() separates a real read error from that
  // normal end.
  if (in.bad()) return korva::fail("无法读取 " + file.path.string());
  return BackupEntry{file.name, size, sum.finish()};
}

// zip_discard drops the archive without writing anything, so a handle abandoned on an error path
// leaves no finished archive behind.
struct Discard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, Discard>;

// Text of the last error recorded on this archive.
std::string zip_message(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

// zip_open reports failure only as an integer code, which is turned into text through a temporary
// zip_error_t.
korva::Result<ZipHandle> open_zip(const std::filesystem::path& path, int flags) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), flags, &error);
  if (archive == nullptr) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    std::string text = zip_error_strerror(&detail);
    zip_error_fini(&detail);
    return korva::fail(path.string() + "：" + text);
  }
  return ZipHandle(archive);
}

struct CloseFile {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Streams entry `index` into `target`, refusing more bytes than `entry.size` and a different
// size or sum.
korva::Status extract_entry(zip_t* archive, zip_uint64_t index, const BackupEntry& entry,
                            const std::filesystem::path& target) {
  std::unique_ptr<zip_file_t, CloseFile> file(zip_fopen_index(archive, index, 0));
  if (!file) return korva::fail(entry.name + "：" + zip_message(archive));
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return korva::fail(target.parent_path().string() + "：" + ec.message());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return korva::fail("无法写入 " + target.string());
  Sha256 sum;
  std::uint64_t size = 0;
  std::array<char, kChunk> buffer{};
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) return korva::fail(entry.name + "：" + zip_file_strerror(file.get()));
    if (got == 0) break;
    size += static_cast<std::uint64_t>(got);
    // Checked before the chunk is hashed or written, so an entry longer than the manifest says is
    // refused after at most one extra chunk. With a listed size of 100 and a first read of 65536,
    // nothing is written.
    if (size > entry.size) return korva::fail(entry.name + "：比目录所记的大");
    sum.add(buffer.data(), static_cast<std::size_t>(got));
    out.write(buffer.data(), got);
  }
  // Closing flushes the stream, so the state check below also catches errors in the final write.
  out.close();
  if (!out) return korva::fail("无法写入 " + target.string());
  // A short entry passes the loop; the size comparison catches it here, and the sum catches
  // same-size changes.
  if (size != entry.size || sum.finish() != entry.sha256) {
    return korva::fail(entry.name + "：内容与目录所记的不符（文件已损坏或被改动）");
  }
  return korva::ok_status();
}

}  // namespace

korva::Result<BackupManifest> write_backup_archive(const std::filesystem::path& target,
                                                   const std::vector<ArchiveFile>& files,
                                                   std::int64_t created_at) {
  std::error_code ec;
  // Checked before any hashing, so an existing target is refused without reading the files.
  if (std::filesystem::exists(target, ec)) return korva::fail("文件已存在：" + target.string());
  BackupManifest manifest;
  manifest.created_at = created_at;
  // All sums are computed before the archive is opened, because the manifest is the first entry
  // added.
  for (const auto& file : files) {
    auto entry = describe(file);
    if (!entry) return korva::fail(entry.error());
    manifest.entries.push_back(std::move(*entry));
  }
  const std::string contents = manifest_json(manifest);

  auto part = target;
  part += ".part";
  // Removes a `.part` left by an earlier failed run, since ZIP_EXCL refuses to create over an
  // existing file.
  std::filesystem::remove(part, ec);
  auto archive = open_zip(part, ZIP_CREATE | ZIP_EXCL);
  if (!archive) return korva::prefixed("无法创建备份文件 ", archive.error());
  zip_t* za = archive->get();
  // libzip owns the source only after a successful zip_file_add. On failure the source is freed
  // here, and a null source means its creation failed.
  const auto add = [&](const std::string& name, zip_source_t* source, bool stored) {
    if (source == nullptr) return false;
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    // Pictures are compressed already; the database and the manifest shrink well.
    if (stored) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    return true;
  };
  // A buffer source with freep 0 keeps pointing at `contents`. That string must live until
  // zip_close, which is when libzip reads the buffer and the files.
  if (!add(std::string(kManifestName), zip_source_buffer(za, contents.data(), contents.size(), 0),
           false)) {
    return korva::prefixed("写入备份失败：", zip_message(za));
  }
  for (const auto& file : files) {
    // Only the database is compressed; every other file, and never the manifest, is stored as is.
    const bool stored = file.name != kDatabaseEntry;
    if (!add(file.name, zip_source_file(za, file.path.c_str(), 0, -1), stored)) {
      return korva::prefixed("写入备份失败：", file.name + "：" + zip_message(za));
    }
  }
  // zip_close is where the whole archive is actually written. On failure the `.part` is removed
  // and the handle is still discarded by ZipHandle.
  if (zip_close(za) != 0) {
    const std::string text = zip_message(za);
    std::filesystem::remove(part, ec);
    return korva::prefixed("写入备份失败：", text);
  }
  (void)archive->release();  // closed by zip_close
  std::filesystem::permissions(
      part, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  // The rename happens only after a complete close, so `target` never names a half-written
  // archive. The result of the permissions call is overwritten here.
  std::filesystem::rename(part, target, ec);
  if (ec) return korva::prefixed("写入备份失败：", ec.message());
  return manifest;
}

korva::Result<BackupManifest> extract_backup_archive(const std::filesystem::path& source,
                                                     const std::filesystem::path& into) {
  // ZIP_CHECKCONS makes libzip verify the archive's structure when opening it.
  auto archive = open_zip(source, ZIP_RDONLY | ZIP_CHECKCONS);
  if (!archive) return korva::prefixed("无法打开备份文件 ", archive.error());
  zip_t* za = archive->get();

  // The manifest first, bounded in size.
  const zip_int64_t manifest_index = zip_name_locate(za, std::string(kManifestName).c_str(), 0);
  if (manifest_index < 0) return korva::fail("这不是柯沃掌柜的备份文件（缺少 korva-backup.json）");
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The manifest's size must be known and at most kMaxManifestBytes before a string of that size
  // is allocated.
  if (zip_stat_index(za, static_cast<zip_uint64_t>(manifest_index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxManifestBytes) {
    return korva::fail("备份文件的目录无效");
  }
  std::string text(static_cast<std::size_t>(stat.size), '\0');
  {
    std::unique_ptr<zip_file_t, CloseFile> file(
        zip_fopen_index(za, static_cast<zip_uint64_t>(manifest_index), 0));
    // One read must return exactly the declared size; a short read is refused.
    if (!file ||
        zip_fread(file.get(), text.data(), text.size()) != static_cast<zip_int64_t>(text.size())) {
      return korva::fail("备份文件的目录无法读取：" + zip_message(za));
    }
  }
  auto manifest = parse_manifest(text);
  if (!manifest) return korva::fail(manifest.error());

  // Every entry of the archive is the manifest or listed in it, once.
  std::set<std::string> listed;
  for (const auto& entry : manifest->entries) listed.insert(entry.name);
  std::set<std::string> present;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    const std::string name = raw != nullptr ? raw : "";
    // The manifest's own entry is skipped only after its name is read.
    if (i == manifest_index) continue;
    if (!listed.contains(name)) return korva::fail("备份中有目录未列出的文件：" + name);
    if (!present.insert(name).second) return korva::fail("备份中文件重复：" + name);
  }
  // Each listed name was accepted by is_backup_entry_name, so `into / entry.name` stays inside
  // `into`. A listed entry missing from the archive fails here.
  for (const auto& entry : manifest->entries) {
    const zip_int64_t index = zip_name_locate(za, entry.name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return korva::fail("备份中缺少文件：" + entry.name);
    auto extracted = extract_entry(za, static_cast<zip_uint64_t>(index), entry, into / entry.name);
    if (!extracted) return korva::prefixed("备份文件无效：", extracted.error());
  }
  return std::move(*manifest);
}

}  // namespace korva::server
