#pragma once
// The interface update operations over the shared FrontendState: the check, the download
// and install, and the automatic update at start. (The rollback is the shell's own command;
// it takes the same hot-root lock.)
//
// Concurrency choice: one lock per hot-update root (ShellContext::hot_root_mutex) is held by
// an update for its whole run, from reading the current version through the network work to
// switching the running service. A second install therefore waits for the first one and then
// decides on the version that one installed, and a rollback asked for while an install runs
// waits for it and has the last word. The check takes no lock and changes nothing.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/frontend_state.hpp"
#include "hotupdate/install.hpp"
#include "hotupdate/manifest.hpp"
#include "korva/result.hpp"
#include "platform/async_runtime.hpp"

namespace korva::hotupdate {

// Runs a job on a blocking worker thread and waits for its result. When the worker task
// itself fails (throws, or cannot run) the runner answers "解压任务异常：<cause>".
using BlockingRunner = std::function<Status(std::function<Status()>)>;

// Jobs on the runtime's blocking pool.
BlockingRunner runtime_runner(platform::AsyncRuntime& runtime);
// One thread per job (tools and tests without a runtime).
BlockingRunner thread_per_job_runner();

struct UpdateDeps {
  frontend::FrontendState& state;
  const app::Environment& env;
  app::LogSink& log;
  std::string app_version;
  std::mutex& hot_root_mutex;
  BlockingRunner run_blocking;
  // Sees the install's progress (fault tests stop the process at a step).
  InstallObserver install_observer = nullptr;
};

// check_frontend_update: the manifest when it offers a package to install, nothing when
// there is none. Reads the current version once.
[[nodiscard]] Result<std::optional<FrontendManifest>> check_update(const UpdateDeps& deps);

// apply_frontend_update: waits for the hot-root lock, then downloads, verifies and installs
// the offered package and switches the running service to it. Answers the manifest's
// version text.
[[nodiscard]] Result<std::string> apply_update(const UpdateDeps& deps);

// The automatic update at start: apply_update, then exactly one log line with the outcome.
void auto_update(const UpdateDeps& deps);

}  // namespace korva::hotupdate
