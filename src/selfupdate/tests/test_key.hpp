#pragma once
// A throwaway minisign key pair made with the minisign tool (no password), and signing with it.
#include <filesystem>
#include <string>

namespace korva::selfupdate::testing {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A private temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TestKey {
 public:
  TestKey();
  // The base64 text of the public-key file, as the shell has it built in.
  [[nodiscard]] std::string public_key_base64() const;
  // The key line (line 2 of the public-key file).
  [[nodiscard]] std::string public_key_line() const;
  // The .minisig text for `bytes`; `legacy` signs with the old "Ed" algorithm.
  [[nodiscard]] std::string sign(const std::string& bytes, const std::string& comment = "test",
                                 bool legacy = false) const;

 private:
  TempDir dir_;
};

}  // namespace korva::selfupdate::testing
