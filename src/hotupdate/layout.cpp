/*
 * Builds the JSON texts of the hot-update root (the current.json marker and a fallback
 * version.json), reads the wall clock in whole seconds, and replaces files by writing a temporary
 * sibling and renaming it.
 */
#include "hotupdate/layout.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

namespace korva::hotupdate {
namespace {

std::string system_error_text(int code, const std::filesystem::path& path) {
  return std::error_code(code, std::generic_category()).message() + ": " + path.string();
}

// dump throws on strings that are not valid UTF-8; the exception becomes a failed Result instead.
Result<std::string> pretty(const nlohmann::json& value) {
  try {
    return value.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

Result<std::string> marker_text(std::string_view version, std::uint64_t installed_at) {
  nlohmann::json marker = nlohmann::json::object();  // std::map keeps the keys sorted
  marker["installed_at"] = installed_at;
  marker["version"] = std::string(version);
  return pretty(marker);
}

Result<std::string> version_file_text(std::string_view version) {
  nlohmann::json file = nlohmann::json::object();
  file["version"] = std::string(version);
  return pretty(file);
}

std::uint64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before the epoch yields a negative count, which is clamped to 0.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

Status replace_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temporary = file;
  temporary += ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(system_error_text(errno, temporary));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return fail(system_error_text(code, temporary));
    }
    written += static_cast<std::size_t>(n);
  }
  // A close error discards the temporary and leaves the old file as it was.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(system_error_text(code, temporary));
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(system_error_text(code, file));
  }
  return ok_status();
}

}  // namespace korva::hotupdate
