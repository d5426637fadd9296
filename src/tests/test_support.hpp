/*
 * TempDir gives a test its own folder under the system temporary directory and deletes it with
 * everything inside when destroyed. write_file and read_file move whole files as raw bytes, for
 * setting up and checking on-disk state.
 */
#pragma once
// Small helpers shared by the shell's unit tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace korva::testing {

// A private folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // The process id plus a random number keeps parallel test processes, and several TempDirs in
    // one test, from picking the same folder.
    path_ = std::filesystem::temp_directory_path() /
            ("korva-shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first so remove_all can enter folders a test has locked
    // down; errors go to ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, std::string_view content) {
  // Missing parent folders are created, so tests can write deep paths in one call.
  std::filesystem::create_directories(file.parent_path());
  // Binary mode with trunc writes the bytes exactly as given and drops any old content.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korva::testing
