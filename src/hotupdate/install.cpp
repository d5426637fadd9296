/*
 * Installs a zip package held in memory into the hot-update root. install_package clears and
 * creates a <version>.tmp staging folder. extract opens the archive through libzip and has
 * check_directory test the entry count and stated sizes, then Extractor writes each entry while
 * enforcing both size caps again. After index.html is confirmed and a version.json supplied,
 * move_into_place swaps staging into the version folder, current.json is rewritten through
 * replace_file and older versions are pruned. The observer is called at each InstallStep in that
 * order.
 */
#include "hotupdate/install.hpp"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/marker.hpp"
#include "hotupdate/entry_path.hpp"
#include "hotupdate/layout.hpp"
#include "hotupdate/prune.hpp"
#include "hotupdate/zip_names.hpp"

namespace korva::hotupdate {
namespace {

namespace fs = std::filesystem;

// Read buffer for zip_fread; each entry is copied through it in chunks of at most this size.
constexpr std::size_t kCopyBuffer = std::size_t{256} * 1024;
constexpr std::string_view kUnpackFailed = "解压文件失败：";

std::string errno_text(int code, const fs::path& path) {
  return std::error_code(code, std::generic_category()).message() + ": " + path.string();
}

// Turns a bare libzip error code into libzip's text through a temporary zip_error_t.
std::string zip_error_to_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string fs_text(const std::error_code& ec, const fs::path& path) {
  return ec.message() + ": " + path.string();
}

// zip_discard closes the read-only archive without writing anything back.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Owns a POSIX descriptor: close() lets the caller read close's errno, while the destructor closes
// silently on early returns.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now so that a delayed write error is seen; returns errno or 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

Result<ZipArchive> open_archive(std::string_view bytes) {
  // libzip reads an empty buffer as a new, empty archive; a package of no bytes is no zip.
  if (bytes.empty()) return fail(zip_error_to_text(ZIP_ER_NOZIP));
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is borrowed (freep = 0): the archive never outlives the caller's bytes.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  // On failure the source belongs to no archive and must be freed here; on success the archive
  // owns it.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

// Loops over short writes and retries on EINTR until every byte is written or write fails.
Status write_all(int fd, const char* data, std::size_t size, const fs::path& target) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno_text(errno, target));
    done += static_cast<std::size_t>(n);
  }
  return ok_status();
}

std::string entries_over_limit(std::uint64_t count, std::uint64_t cap) {
  return "the package holds " + std::to_string(count) + " entries, more than the limit of " +
         std::to_string(cap);
}

std::string size_over_limit(std::uint64_t cap) {
  return "the package unpacks to more than the limit of " + std::to_string(cap) + " bytes";
}

// Refuses, from the central directory alone, a package with more entries than the cap or
// whose entries' stated sizes add up to more than the unpacked cap.
Status check_directory(zip_t* archive, const PackageLimits& limits) {
  // Entry count from the central directory, taken before any data is inflated.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return prefixed("读取资源包条目失败：", zip_strerror(archive));
  if (static_cast<std::uint64_t>(count) > limits.max_entries) {
    return prefixed(kUnpackFailed,
                    entries_over_limit(static_cast<std::uint64_t>(count), limits.max_entries));
  }
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
      return prefixed("读取资源包条目失败：", zip_strerror(archive));
    }
    if ((stat.valid & ZIP_STAT_SIZE) == 0) continue;  // bounded while writing
    // Compared against the remaining allowance rather than summed first, so crafted sizes cannot
    // wrap total: with a 1 MiB cap and 900 KiB counted, an entry stating 200 KiB is refused.
    if (stat.size > limits.max_unpacked_bytes - total) {
      return prefixed(kUnpackFailed, size_over_limit(limits.max_unpacked_bytes));
    }
    total += stat.size;
  }
  return ok_status();
}

class Extractor {
 public:
  Extractor(zip_t* archive, fs::path staging, const PackageLimits& limits)
      : archive_(archive), staging_(std::move(staging)), limits_(limits) {}

  // The last entry failed on a size limit (not on a broken archive or the file system).
  [[nodiscard]] bool over_limit() const { return over_limit_; }

  // Writes one entry under the staging folder. Entries whose raw name holds a NUL, or whose name
  // safe_entry_path refuses or reduces to nothing, are skipped without error; directory entries
  // only create folders.
  Status entry(zip_uint64_t index, const std::optional<std::string>& raw_name,
               const InstallObserver& observer) {
    // Opened before the name checks, so an entry libzip cannot open fails the install even if its
    // name would be skipped.
    ZipEntry file(zip_fopen_index(archive_, index, 0));
    if (!file) return prefixed("读取资源包条目失败：", zip_strerror(archive_));
    const char* name = zip_get_name(archive_, index, 0);
    if (name == nullptr) return prefixed("读取资源包条目失败：", zip_strerror(archive_));
    if (raw_name && raw_name->find('\0') != std::string::npos) return ok_status();
    const auto relative = safe_entry_path(name);
    if (!relative || relative->empty()) return ok_status();
    const fs::path target = staging_ / *relative;

    std::error_code ec;
    if (names_directory(name)) {
      fs::create_directories(target, ec);
      if (ec) return prefixed("创建目录失败：", fs_text(ec, target));
      return ok_status();
    }
    // Consecutive entries usually share their folder: create it once.
    const fs::path parent = target.parent_path();
    if (parent != last_parent_) {
      fs::create_directories(parent, ec);
      if (ec) return prefixed("创建目录失败：", fs_text(ec, parent));
      last_parent_ = parent;
    }
    // The stated size from the central directory; the inflated data may not go beyond it.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a stated size, only the running total below bounds this entry.
    const bool sized =
        zip_stat_index(archive_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
    // O_TRUNC overwrites a file of the same path written by an earlier entry.
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) return prefixed("写入文件失败：", errno_text(errno, target));
    std::uint64_t entry_bytes = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buffer_.data(), buffer_.size());
      if (n < 0) return prefixed("解压文件失败：", zip_file_strerror(file.get()));
      if (n == 0) break;
      const auto bytes = static_cast<std::uint64_t>(n);
      // entry_bytes never exceeds stat.size, so the subtraction cannot wrap: with 1000 stated and
      // 900 written, a 256-byte chunk exceeds the 100 left.
      if (sized && bytes > stat.size - entry_bytes) {
        over_limit_ = true;
        return prefixed(kUnpackFailed, "entry " + std::string(name) +
                                           " inflates beyond its stated size of " +
                                           std::to_string(stat.size) + " bytes");
      }
      // written_ spans all entries, so the unpacked cap holds for the whole package, not per file.
      if (bytes > limits_.max_unpacked_bytes - written_) {
        over_limit_ = true;
        return prefixed(kUnpackFailed, size_over_limit(limits_.max_unpacked_bytes));
      }
      entry_bytes += bytes;
      written_ += bytes;
      auto written = write_all(out.get(), buffer_.data(), static_cast<std::size_t>(n), target);
      if (!written) return prefixed("解压文件失败：", written.error());
    }
    // Closing explicitly catches errors the file system reports only on close.
    if (const int code = out.close(); code != 0) {
      return prefixed("解压文件失败：", errno_text(code, target));
    }
    if (observer) observer(InstallStep::entry_written);
    return ok_status();
  }

 private:
  zip_t* archive_;
  fs::path staging_;
  const PackageLimits& limits_;
  std::uint64_t written_ = 0;  // content bytes of all entries so far
  bool over_limit_ = false;
  fs::path last_parent_;
  std::vector<char> buffer_ = std::vector<char>(kCopyBuffer);
};

// A package refused by a size limit leaves nothing behind: its staging folder goes at once.
Status extract(std::string_view bytes, const fs::path& staging, const InstallObserver& observer,
               const PackageLimits& limits) {
  auto archive = open_archive(bytes);
  if (!archive) return prefixed("资源包不是有效的 zip：", archive.error());
  std::error_code ignored;
  // Refused before anything is written; the empty staging folder is removed.
  if (auto checked = check_directory(archive->get(), limits); !checked) {
    fs::remove_all(staging, ignored);
    return checked;
  }
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // raw_entry_names is matched to libzip's entries by index, so a list of another length is
  // dropped, and the NUL check is then skipped for every entry.
  auto raw_names = raw_entry_names(bytes);
  if (raw_names && raw_names->size() != static_cast<std::size_t>(count)) raw_names.reset();
  Extractor extractor(archive->get(), staging, limits);
  for (zip_int64_t i = 0; i < count; ++i) {
    std::optional<std::string> raw;
    if (raw_names) raw = std::move((*raw_names)[static_cast<std::size_t>(i)]);
    auto done = extractor.entry(static_cast<zip_uint64_t>(i), raw, observer);
    if (!done) {
      // Only a size-limit failure removes staging here; other failures leave it for the next
      // install of this version to clear.
      if (extractor.over_limit()) fs::remove_all(staging, ignored);
      return done;
    }
  }
  return ok_status();
}

// Moves the staging folder to the version folder. An existing version folder is exchanged
// with the staging folder atomically, so the version folder is never missing; the old tree
// (now under the staging name) is removed afterwards, and if that fails it stays behind as
// an ordinary left-over staging folder.
Status move_into_place(const fs::path& staging, const fs::path& final_dir) {
  std::error_code ec;
  // symlink_status makes a symlink at the version path count as present instead of being followed.
  const bool exists = fs::symlink_status(final_dir, ec).type() != fs::file_type::not_found;
  if (exists) {
    // After the exchange the new tree is the version folder and the old one sits at the staging
    // path.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, final_dir.c_str(), RENAME_EXCHANGE) == 0) {
      std::error_code ignored;
      fs::remove_all(staging, ignored);
      return ok_status();
    }
    const int code = errno;
    // On these errors the install falls back to removing the old folder and then renaming, so for
    // a moment no version folder exists.
    if (code != EINVAL && code != ENOSYS && code != ENOTDIR) {
      return prefixed("切换到新版本失败：", errno_text(code, final_dir));
    }
    fs::remove_all(final_dir, ec);
    if (ec) return prefixed("清理旧版本目录失败：", fs_text(ec, final_dir));
  }
  fs::rename(staging, final_dir, ec);
  if (ec) return prefixed("切换到新版本失败：", fs_text(ec, final_dir));
  return ok_status();
}

}  // namespace

Status install_package(const fs::path& root, std::string_view version, std::string_view archive,
                       const InstallObserver& observer, const PackageLimits& limits) {
  // The version becomes a path component, so a name the frontend cannot use as a version folder is
  // refused before anything is touched.
  if (!frontend::is_usable_version_dir_name(version)) {
    return prefixed("资源包版本号不能用作目录名：", version);
  }
  const fs::path final_dir = root / std::string(version);
  fs::path staging = final_dir;
  staging += kStagingSuffix;

  std::error_code ec;
  // A staging folder left by an earlier failed install of this version is removed, so no stale
  // files mix into the new tree.
  if (fs::symlink_status(staging, ec).type() != fs::file_type::not_found) {
    fs::remove_all(staging, ec);
    if (ec) return prefixed("清理临时目录失败：", fs_text(ec, staging));
  }
  fs::create_directories(staging, ec);
  if (ec) return prefixed("创建临时目录失败：", fs_text(ec, staging));

  if (auto extracted = extract(archive, staging, observer, limits); !extracted) return extracted;

  // Without index.html the staged tree is not servable, so it is discarded and the live version
  // stays untouched.
  if (fs::status(staging / "index.html", ec).type() != fs::file_type::regular) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return fail("资源包内缺少 index.html，已放弃本次更新");
  }
  if (fs::status(staging / "version.json", ec).type() != fs::file_type::regular) {
    // A package without its own version file gets one; a failure here is not fatal.
    if (auto text = version_file_text(version)) {
      (void)replace_file(staging / "version.json", *text);
    }
  }
  if (observer) observer(InstallStep::staged);

  // The marker is written only after the move, so current.json never names a folder that is not
  // yet in place.
  if (auto moved = move_into_place(staging, final_dir); !moved) return moved;
  if (observer) observer(InstallStep::switched);

  auto marker = marker_text(version, unix_seconds_now());
  if (!marker) return prefixed("序列化版本标记失败：", marker.error());
  // If this fails the new folder is installed, but current.json keeps its previous content because
  // replace_file never got to its rename.
  if (auto written = replace_file(root / frontend::kMarkerFile, *marker); !written) {
    return prefixed("写入版本标记失败：", written.error());
  }
  if (observer) observer(InstallStep::marked);

  // Pruning runs last, with the new version named and the marker already pointing at it; its
  // result is not checked.
  prune_versions(root, version);
  return ok_status();
}

}  // namespace korva::hotupdate
