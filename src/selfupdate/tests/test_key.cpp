/*
 * These helpers serve the self-update tests. read_file and write_file read and write whole files
 * and throw on failure. TempDir makes a folder with mkdtemp and removes it recursively when
 * destroyed. TestKey drives the minisign command-line tool through std::system inside its own
 * TempDir. The key files and each signed message live in that folder, and sign overwrites the same
 * message and signature files on every call.
 */
#include "test_key.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korva::selfupdate::testing {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The stream state is checked after writing, so a failure to open and a failure to write both
  // throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korva-selfupdate-XXXXXX");
  // mkdtemp rewrites the XXXXXX in place, so it needs a mutable, NUL-terminated buffer rather than
  // the string's own data.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // The error_code overload of remove_all does not throw, so the destructor cannot throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

void run(const std::string& command) {
  // Output is discarded, and only a non-zero exit status becomes an exception.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TestKey::TestKey() {
  // The -W flag makes the secret key without a password, so later signing runs without any prompt.
  run("minisign -G -W -p " + quoted(dir_.path() / "key.pub") + " -s " +
      quoted(dir_.path() / "key.sec"));
}

std::string TestKey::public_key_base64() const {
  const std::string file = read_file(dir_.path() / "key.pub");
  // The encoded length includes the terminating NUL, which lets out.data() be returned as a C
  // string.
  std::vector<char> out(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(file.data()),
                    file.size(), sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}

std::string TestKey::public_key_line() const {
  std::istringstream in(read_file(dir_.path() / "key.pub"));
  std::string line;
  // The first getline skips the comment line, and the second one yields the key line.
  std::getline(in, line);
  std::getline(in, line);
  return line;
}

std::string TestKey::sign(const std::string& bytes, const std::string& comment, bool legacy) const {
  const auto file = dir_.path() / "message.bin";
  const auto sig = dir_.path() / "message.minisig";
  write_file(file, bytes);
  // -l selects the legacy algorithm, -x names the signature file that is read back, and -t sets
  // the trusted comment.
  run(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " +
      quoted(dir_.path() / "key.sec") + " -m " + quoted(file) + " -x " + quoted(sig) + " -t '" +
      comment + "'");
  return read_file(sig);
}

}  // namespace korva::selfupdate::testing
