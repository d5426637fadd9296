#pragma once
// What every command and background task of the shell can reach: the configuration, the
// interface resource state, the main thread, the async runtime, the log and the environment.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/config.hpp"
#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/frontend_state.hpp"
#include "platform/async_runtime.hpp"
#include "platform/main_thread.hpp"

namespace korva::app {

struct ShellContext {
  const AppConfig& config;
  platform::MainThread& main_thread;
  platform::AsyncRuntime& runtime;
  LogSink& log;
  const Environment& env;

  // Set once by the start-up step, before any window exists; commands and scheme requests
  // read it afterwards (it is never null by the time a page can call anything).
  std::shared_ptr<frontend::FrontendState> frontend;

  // Serialises work on the hot-update root: at most one install at a time, and a rollback
  // waits for a running install so that it has the last word.
  std::shared_ptr<std::mutex> hot_root_mutex = std::make_shared<std::mutex>();

  // The automatic interface update; the update module sets it when it registers its commands.
  // The start-up step runs it as a detached task on the runtime after the main window opened,
  // unless KORVA_DESKTOP_AUTO_UPDATE is "0".
  std::function<void()> auto_update;

  // The value of --server-url on the command line, if given (app/server_address.hpp).
  std::optional<std::string> server_url_argument{};
};

}  // namespace korva::app
