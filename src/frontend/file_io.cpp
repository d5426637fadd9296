/*
 * Reads a whole file through a raw descriptor. The local Fd wrapper closes it on every return path
 * and cannot be copied, so no descriptor is closed twice.
 */
#include "frontend/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korva::frontend {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& file) {
  // O_NONBLOCK: a FIFO in place of a file must not hold the thread (regular files ignore it).
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  // fstat on the opened descriptor checks the very file that will be read, not whatever the path
  // names later.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::vector<std::uint8_t> bytes;
  // One byte past the reported size lets an unchanged file end with a zero-length read and no
  // growth. For example, st_size 10 gives 11 bytes; only a file that grew fills them and grows the
  // buffer, 11 to 4118.
  bytes.resize(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1);
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
    const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace korva::frontend
