#pragma once
// The interface update service: the check, the download and install, the rollback and the
// automatic update at start, over the shared FrontendState.
#include <functional>
#include <optional>
#include <string>

#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/frontend_state.hpp"
#include "hotupdate/install.hpp"
#include "hotupdate/manifest.hpp"
#include "hotupdate/update_gate.hpp"
#include "korva/result.hpp"

namespace korva::hotupdate {

// Runs a job on a blocking worker thread and waits for its result. When the worker task
// itself fails (throws, or is cancelled) the runner answers "解压任务异常：<cause>".
using BlockingRunner = std::function<Status(std::function<Status()>)>;

// A runner that starts one thread per job (tools and tests without a runtime).
BlockingRunner thread_per_job_runner();

struct UpdateDeps {
  frontend::FrontendState& state;
  const app::Environment& env;
  app::LogSink& log;
  std::string app_version;
  BlockingRunner run_blocking;
  // Sees the install's progress (fault tests stop the process at a step).
  InstallObserver install_observer = nullptr;
};

class UpdateService {
 public:
  explicit UpdateService(UpdateDeps deps) : deps_(std::move(deps)) {}
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // check_frontend_update: the manifest when it offers a package to install, nothing when
  // there is none. Reads the current version once; takes no turn and changes nothing.
  [[nodiscard]] Result<std::optional<FrontendManifest>> check() const;

  // apply_frontend_update: waits for its turn, then downloads, verifies and installs the
  // offered package and switches the running service to it. Answers the manifest's version.
  [[nodiscard]] Result<std::string> apply();

  // rollback_frontend: waits for its turn (after any install that asked first), removes the
  // version marker and switches the running service to the built-in interface.
  [[nodiscard]] Status rollback();
  // The same with a turn already held (the caller queued it earlier).
  [[nodiscard]] Status rollback(UpdateGate::Turn turn);

  // The automatic update at start: apply(), then exactly one log line with the outcome.
  void auto_update();

  [[nodiscard]] UpdateGate& gate() { return gate_; }
  [[nodiscard]] const UpdateDeps& deps() const { return deps_; }

 private:
  [[nodiscard]] Result<std::string> download_and_install();

  UpdateDeps deps_;
  UpdateGate gate_;
};

}  // namespace korva::hotupdate
