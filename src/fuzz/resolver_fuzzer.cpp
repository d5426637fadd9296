// Request resolution and version ordering on arbitrary bytes.
//
// Input: a request path; with a hot source active when the first byte is odd. The same bytes,
// split at the first newline, are also ordered as two versions.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/resolver.hpp"
#include "frontend/version_order.hpp"

namespace {

using namespace korva;

// Fixture shared by all inputs: a hot version directory 2.0.0 on disk and a built-in table whose
// contents differ from it, so a response shows which source answered. The spaced name gives
// percent-escaped paths a real match.
struct World {
  std::filesystem::path root;
  frontend::MemoryAssetTable table;
  std::shared_ptr<frontend::FrontendState> state;
  app::NullLog log;
  app::MapEnvironment env;

  World() {
    // The process id keeps parallel fuzzing processes from sharing one directory.
    root = std::filesystem::temp_directory_path() /
           ("korva-resolver-fuzz-" + std::to_string(::getpid()));
    const auto hot = root / "2.0.0";
    std::filesystem::create_directories(hot / "assets");
    std::ofstream(hot / "index.html") << "<html>hot</html>";
    std::ofstream(hot / "assets" / "app.js") << "hot";
    table.add("/index.html", "<html>built-in</html>");
    table.add("/version.json", R"({"version":"202612081617"})");
    table.add("/assets/app.js", "built-in");
    table.add("/assets/a b.js", "spaced");
    env.set(app::kEnvLogRequests, "1");
    state = std::make_shared<frontend::FrontendState>("202612081617", root, table, std::nullopt);
  }
  ~World() {
    std::error_code ec;
    // The error code keeps removal from throwing; it runs at process exit, where a throw would
    // terminate.
    std::filesystem::remove_all(root, ec);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
};

World& world() {
  // Built once per process; all inputs share the files and the state.
  static World w;
  return w;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void check_versions(std::string_view a, std::string_view b) {
  const bool ab = frontend::is_newer(a, b);
  const bool ba = frontend::is_newer(b, a);
  // is_newer must be antisymmetric and irreflexive for any pair, parsed or not.
  check(!(ab && ba));
  check(!frontend::is_newer(a, a));
  (void)frontend::is_semantic_version(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  World& w = world();

  // The active source is set anew on every input, so the previous input's choice never carries
  // over.
  if (!input.empty() && (data[0] & 1) != 0) {
    w.state->set_active(frontend::HotSource{"2.0.0", w.root / "2.0.0"});
  } else {
    w.state->set_active(std::nullopt);
  }
  // The first byte only picks the source; the rest is the path.
  const std::string_view path = input.empty() ? input : input.substr(1);
  const frontend::Response r = frontend::Resolver(w.state, w.log, w.env).resolve(path);
  if (r.status == 200) {
    // The counts match build_response's three headers and the single Content-Type header of the
    // error answers.
    check(r.headers.size() == 3);
  } else {
    check(r.status == 400 || r.status == 404);
    check(r.headers.size() == 1);
    check(!r.body.empty());
  }
  // Whatever is served lies inside the hot version directory or the table: never a ".."
  // component in the key.
  if (const auto key = frontend::normalise_request_path(path)) {
    check(key->find("/../") == std::string::npos && key->rfind("../", 0) != 0 && *key != "..");
  }

  const std::size_t newline = input.find('\n');
  // Without a newline the whole input is a and b is empty, which also orders against an empty
  // text.
  check_versions(input.substr(0, newline), newline == std::string_view::npos
                                               ? std::string_view{}
                                               : input.substr(newline + 1));
  return 0;
}
