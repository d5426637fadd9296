/*
 * Installs a new build by streaming it into a hidden temporary file in the installed file's own
 * directory, hashing the bytes as they are written. Only after the signature matches that digest
 * does it copy the old permission bits, flush the file and rename it over the installed one.
 * StagedFile deletes the temporary file on every return before the rename.
 */
#include "selfupdate/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace korva::selfupdate {
namespace {

std::string errno_text() { return std::strerror(errno); }

// An open staging file that is removed unless committed.
class StagedFile {
 public:
  // With installed = /opt/k/shell the pattern is /opt/k/.shell.update-XXXXXX, and mkostemp
  // replaces the Xs in the buffer. Keeping the file in the same directory keeps the later rename
  // on one file system. O_CLOEXEC keeps the descriptor out of a process started by execv.
  explicit StagedFile(const std::filesystem::path& installed) {
    const std::string name = "." + installed.filename().string() + ".update-XXXXXX";
    std::string pattern = (installed.parent_path() / name).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ >= 0) path_ = buffer.data();
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !path_.empty()) unlink(path_.c_str());
  }

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  void committed() { committed_ = true; }

 private:
  int fd_ = -1;
  std::string path_;
  bool committed_ = false;
};

// write may accept only part of the bytes, so the loop advances past what was written; an
// interruption before any write is retried.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

// Flushes the directory entry so that the rename survives a crash; failures are ignored because
// the new file is already in place.
void sync_directory(const std::filesystem::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

}  // namespace

Status install_build(const std::filesystem::path& installed, const PublicKey& key,
                     const Signature& signature, const BuildSource& source) {
  struct stat info {};
  if (stat(installed.c_str(), &info) != 0) return prefixed(kInstallFailed, errno_text());
  if (!S_ISREG(info.st_mode)) return prefixed(kInstallFailed, "已安装的程序不是普通文件");

  StagedFile staged(installed);
  if (!staged.is_open()) return prefixed(kInstallFailed, errno_text());

  Prehash hash;
  std::string write_error;
  const Status fetched = source([&](std::string_view chunk) -> Status {
    if (auto written = write_all(staged.fd(), chunk); !written) {
      write_error = written.error();
      return written;
    }
    hash.update(chunk);
    return ok_status();
  });
  // A writer failure also makes the source fail, so it is checked first to report it as an install
  // failure and not as a download failure.
  if (!write_error.empty()) return prefixed(kInstallFailed, write_error);
  if (!fetched) return prefixed(kDownloadFailed, fetched.error());

  if (auto checked = verify_prehashed(key, signature, hash.finish()); !checked) {
    return prefixed(kSignatureFailed, checked.error());
  }
  // Only permission bits are copied. The fsync makes sure the bytes are on disk before the rename
  // makes them visible.
  if (fchmod(staged.fd(), info.st_mode & 07777) != 0 || fsync(staged.fd()) != 0) {
    return prefixed(kInstallFailed, errno_text());
  }
  if (rename(staged.path().c_str(), installed.c_str()) != 0) {
    return prefixed(kInstallFailed, errno_text());
  }
  // After the rename the staged path names the installed file, so the destructor must not unlink
  // it.
  staged.committed();
  sync_directory(installed.parent_path());
  return ok_status();
}

}  // namespace korva::selfupdate
