// 柯沃掌柜 desktop shell: process entry.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/command_table.hpp"
#include "app/config.hpp"
#include "app/env.hpp"
#include "app/log.hpp"
#include "app/register_commands.hpp"
#include "app/server_address.hpp"
#include "app/shell_context.hpp"
#include "app/startup.hpp"
#include "frontend/embedded_assets.hpp"
#include "platform/async_runtime.hpp"
#include "platform/shell.hpp"
#if defined(KORVA_HAVE_SELFUPDATE_COMMANDS)
#include "selfupdate/process_control.hpp"
#endif

namespace {

// Standard streams closed at launch are reopened on the null device, so that a later open()
// never lands on descriptor 0, 1 or 2.
void reopen_closed_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

struct Options {
  bool automation = false;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") options.automation = true;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  reopen_closed_std_streams();
  std::signal(SIGPIPE, SIG_IGN);
  pthread_setname_np(pthread_self(), "main");
  const Options options = parse_options(argc, argv);

  using namespace korva;
  const app::AppConfig& config = app::app_config();
  static app::ProcessEnvironment env;
  static app::StdoutLog log;
  static platform::AsyncRuntime runtime;

  platform::ShellOptions shell_options{
      .application_id = config.identifier,
      .program_name = config.executable_name,
      .data_dir = {},
      .cache_dir = {},
      .automation = options.automation,
  };
  if (auto data = app::app_data_dir(env, config.identifier)) {
    shell_options.data_dir = (*data / "webview").string();
  }
  auto shell = platform::make_shell(shell_options);

  static app::ShellContext ctx{
      .config = config,
      .main_thread = shell->main_thread(),
      .runtime = runtime,
      .log = log,
      .env = env,
      .frontend = nullptr,
      .hot_root_mutex = std::make_shared<std::mutex>(),
      .auto_update = {},
      .server_url_argument = app::server_url_argument(argc, argv),
  };
  static app::CommandTable commands(runtime);
  app::register_all_commands(commands, ctx);

  shell->register_commands([](const platform::BridgeCallText& call, const platform::Reply& reply) {
    commands.dispatch_text(call, reply);
  });
  shell->register_scheme("app", app::make_app_scheme_handler(ctx));

  // Decompress the built-in interface while the toolkit starts, so that the first page load
  // is served from memory.
  (void)runtime.spawn_blocking([] { frontend::builtin_assets().prewarm(); });
#if defined(KORVA_HAVE_SELFUPDATE_COMMANDS)
  selfupdate::ProcessControl::instance().set_quit([&shell] { shell->quit(); });
#endif

  const int code = shell->run(
      [](platform::Shell& s) { return app::run_startup(s, ctx, frontend::builtin_assets()); });

  // The event loop has ended: the process ends now. Threads still busy (a download, a
  // request) are not waited for beyond a short grace, and nothing is left to save.
  (void)runtime.shutdown(std::chrono::milliseconds(500));
  std::fflush(nullptr);
#if defined(KORVA_HAVE_SELFUPDATE_COMMANDS)
  // process_relaunch: the installed binary (perhaps a new build) takes over this process.
  selfupdate::ProcessControl::instance().relaunch_if_requested(argv);
  std::_Exit(selfupdate::ProcessControl::instance().exit_code().value_or(code));
#else
  std::_Exit(code);
#endif
}
