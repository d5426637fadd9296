// korva-hotupdate-apply <hot-update root> [builtin version]
//
// Runs the shell's interface update once, outside the shell: fetches the manifest from
// KORVA_DESKTOP_UPDATE_BASE (or the built-in base), downloads and verifies the package and
// installs it into the given root, exactly as apply_frontend_update does. Prints the log lines
// and the installed version; exit status 1 with the message on failure. Used by the install
// benchmark and handy for checking an update server by hand.
#include <cstdio>
#include <mutex>

#include "app/config.hpp"
#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/asset_table.hpp"
#include "frontend/frontend_state.hpp"
#include "frontend/marker.hpp"
#include "hotupdate/update_service.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: korva-hotupdate-apply <hot-update root> [builtin version]\n", stderr);
    return 2;
  }
  using namespace korva;
  const frontend::MemoryAssetTable builtin;
  const std::filesystem::path root = argv[1];
  frontend::FrontendState state(argc == 3 ? argv[2] : "0", root, builtin,
                                frontend::read_hot_source(root));
  const app::ProcessEnvironment env;
  app::StdoutLog log;
  std::mutex hot_root_mutex;
  platform::AsyncRuntime runtime(1);
  const hotupdate::UpdateDeps deps{
      .state = state,
      .env = env,
      .log = log,
      .app_version = app::app_config().version,
      .hot_root_mutex = hot_root_mutex,
      .run_blocking = hotupdate::runtime_runner(runtime),
  };
  const auto applied = hotupdate::apply_update(deps);
  if (!applied) {
    std::fprintf(stderr, "%s\n", applied.error().c_str());
    return 1;
  }
  std::printf("%s\n", applied->c_str());
  return 0;
}
