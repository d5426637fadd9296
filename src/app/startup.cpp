/*
 * Runs the start-up step and serves the app scheme. publish_frontend_state chooses the interface
 * source and stores a FrontendState in the shared context. run_startup then checks and opens the
 * main window and may spawn the automatic update. The scheme handler resolves each request against
 * whatever state the context holds at that moment, and answers not-found while none is published.
 */
#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>

#include "frontend/arbitration.hpp"
#include "frontend/resolver.hpp"

namespace korva::app {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_valid_window_url(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0 || !is_alpha(url[0])) return false;
  for (char c : url.substr(0, sep)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string_view rest = url.substr(sep + 3);
  // The host runs up to the first '/' or to the end, and may contain ':' for a port.
  const std::string_view host = rest.substr(0, rest.find('/'));
  if (host.empty()) return false;
  for (char c : host) {
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != ':') return false;
  }
  return true;
}

void publish_frontend_state(ShellContext& ctx, const frontend::AssetTable& builtin) {
  const auto root = hot_update_root(ctx.env, ctx.config.identifier);
  auto choice = frontend::choose_source(builtin, root, ctx.log);
  // A state already in the context is kept, although the source choice and its log lines still
  // run.
  if (!ctx.frontend) {
    ctx.frontend = std::make_shared<frontend::FrontendState>(
        std::move(choice.builtin_version), root, builtin, std::move(choice.active));
  }
}

bool auto_update_enabled(const Environment& env) {
  const auto value = env.get(kEnvAutoUpdate);
  return !(value && *value == "0");
}

Status run_startup(platform::Shell& shell, ShellContext& ctx, const frontend::AssetTable& builtin) {
  publish_frontend_state(ctx, builtin);

  const WindowConfig& main = ctx.config.main_window;
  if (!is_valid_window_url(main.url)) {
    std::fputs("主窗口地址非法\n", stderr);
    // An invalid main window address ends the process here instead of returning an error.
    std::abort();
  }
  auto window = shell.open_window(platform::WindowOptions{
      .label = main.label,
      .url = main.url,
      .title = main.title,
      .width = main.width,
      .height = main.height,
      .min_width = main.min_width,
      .min_height = main.min_height,
      .centered = main.centered,
  });
  if (!window) return Error{window.error()};

  // The update is spawned only after the window opened, and only when the update module set
  // ctx.auto_update.
  if (auto_update_enabled(ctx.env) && ctx.auto_update) {
    (void)ctx.runtime.spawn(ctx.auto_update);
  }
  return ok_status();
}

platform::SchemeHandler make_app_scheme_handler(const ShellContext& ctx) {
  return [&ctx](std::string_view path) -> platform::SchemeResponse {
    // A local copy of the shared pointer keeps the state alive for the whole request.
    const std::shared_ptr<const frontend::FrontendState> state = ctx.frontend;
    if (!state) return frontend::not_found(path, false);
    const frontend::Resolver resolver(state, ctx.log, ctx.env);
    return resolver.resolve(path);
  };
}

}  // namespace korva::app
