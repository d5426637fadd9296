/*
 * Helpers for the hot-update tests. read_file, write_file and tree read, create and list files
 * beneath a TempDir, whose constructor throws when no folder can be made.
 */
#pragma once
// A private folder under the system temporary directory, removed with its tree at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace korva::hotupdate::testing {

class TempDir {
 public:
  // mkdtemp replaces XXXXXX in place, so the pattern must be a writable string.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-hot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  // Not copyable, so only one object removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Binary mode keeps bytes exact. A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates any missing parent folders first, so tests can write deep paths in one call.
inline void write_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Every path under `dir`, relative and "/"-separated, folders ending in "/".
inline std::set<std::string> tree(const std::filesystem::path& dir) {
  std::set<std::string> out;
  // Throws if dir does not exist. Symlinked folders are listed but not descended into.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string relative = std::filesystem::relative(entry.path(), dir).generic_string();
    // is_directory follows links, so a link to a deleted folder is listed without "/".
    if (entry.is_directory()) relative += "/";
    out.insert(relative);
  }
  return out;
}

}  // namespace korva::hotupdate::testing
