// URL paths of static files: whatever the network sends, a resolved file lies inside the root.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "http/static_files.hpp"

namespace {

// Builds the tree once per process: index.html and assets/a.js under root, and outside.txt beside
// root. An escape through '..' therefore has a real file to reach.
const std::filesystem::path& root() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / "korva-path-fuzz" / "root";
    std::filesystem::create_directories(path / "assets");
    std::ofstream(path / "index.html") << "x";
    std::ofstream(path / "assets" / "a.js") << "x";
    std::ofstream(path.parent_path() / "outside.txt") << "secret";
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  if (const auto file = korva::server::resolve_static(root(), path)) {
    const auto canonical = std::filesystem::weakly_canonical(*file).string();
    // The trailing slash keeps a sibling such as .../rootx/a from passing as a prefix match for
    // .../root.
    const auto base = std::filesystem::weakly_canonical(root()).string() + "/";
    if (canonical.compare(0, base.size(), base) != 0) __builtin_trap();
    (void)korva::server::mime_for(*file);
  }
  (void)korva::server::wants_index_fallback(path);
  return 0;
}
