#pragma once
// The start-up step: choose the interface source, publish the FrontendState, open the main
// window and start the automatic interface update.
#include <string_view>

#include "app/shell_context.hpp"
#include "frontend/asset_table.hpp"
#include "korva/result.hpp"
#include "platform/shell.hpp"

namespace korva::app {

// True for an absolute "scheme://host/…" address whose scheme and host are well formed.
bool is_valid_window_url(std::string_view url);

// Steps 1–3: hot-update root, arbitration (with its log lines), the FrontendState in `ctx`.
void publish_frontend_state(ShellContext& ctx, const frontend::AssetTable& builtin);

// True unless KORVA_DESKTOP_AUTO_UPDATE is exactly "0".
bool auto_update_enabled(const Environment& env);

// The whole step, run by the shell on the main thread before any window exists.
Status run_startup(platform::Shell& shell, ShellContext& ctx, const frontend::AssetTable& builtin);

// The `app` scheme: resolves each request against the state published in `ctx`.
platform::SchemeHandler make_app_scheme_handler(const ShellContext& ctx);

}  // namespace korva::app
