// Installing any byte string as a package never crashes and never writes outside the
// hot-update root; a successful install always leaves a servable version folder; the files
// written never add up to more than the unpacked cap (small here, so zip bombs stay cheap).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "frontend/marker.hpp"
#include "hotupdate/install.hpp"

namespace {

namespace fs = std::filesystem;

constexpr korva::hotupdate::PackageLimits kLimits{.max_unpacked_bytes = std::uint64_t{1} << 20,
                                                  .max_entries = 1000};
// Beyond the entries' contents the install writes at most a version.json and current.json.
constexpr std::uintmax_t kOwnFiles = 4096;

std::uintmax_t bytes_under(const fs::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

// ./hotupdate-zip-fuzz-sandbox/root is the hot-update root (under the test's working folder,
// the build tree); nothing else may appear beside it.
const fs::path& sandbox() {
  static const fs::path dir = [] {
    fs::path path = fs::absolute("hotupdate-zip-fuzz-sandbox");
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = sandbox() / "root";
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const auto installed =
      korva::hotupdate::install_package(root, "1.0.0", archive, nullptr, kLimits);
  for (const auto& entry : fs::directory_iterator(sandbox())) {
    if (entry.path().filename() != "root") std::abort();  // escaped the root
  }
  if (bytes_under(root) > kLimits.max_unpacked_bytes + kOwnFiles) std::abort();
  if (installed) {
    const auto source = korva::frontend::read_hot_source(root);
    if (!source || source->version != "1.0.0") std::abort();
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
