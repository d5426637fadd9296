// Installing any byte string as a package never crashes and never writes outside the
// hot-update root; a successful install always leaves a servable version folder.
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
  const auto installed = korva::hotupdate::install_package(root, "1.0.0", archive);
  for (const auto& entry : fs::directory_iterator(sandbox())) {
    if (entry.path().filename() != "root") std::abort();  // escaped the root
  }
  if (installed) {
    const auto source = korva::frontend::read_hot_source(root);
    if (!source || source->version != "1.0.0") std::abort();
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
