/*
 * Holds the state that a shell shutdown needs: the executable path, the quit callback, and whether
 * an exit code or a restart was asked. Requests record their wish under the mutex and then run the
 * quit callback. Once the loop has ended, relaunch_if_requested() re-executes the captured path.
 */
#include "selfupdate/process_control.hpp"

#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace korva::selfupdate {

ProcessControl& ProcessControl::instance() {
  static ProcessControl control;
  return control;
}

void ProcessControl::capture_executable() {
  std::error_code error;
  // The link is read outside the lock. On failure the previously captured path, or an empty one,
  // stays.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::lock_guard lock(mutex_);
  if (!error) executable_ = std::move(path);
}

std::filesystem::path ProcessControl::executable() const {
  const std::lock_guard lock(mutex_);
  return executable_;
}

void ProcessControl::set_quit(std::function<void()> quit) {
  const std::lock_guard lock(mutex_);
  quit_ = std::move(quit);
}

void ProcessControl::request_exit(int code) {
  {
    const std::lock_guard lock(mutex_);
    exit_code_ = code;
  }
  quit();
}

void ProcessControl::request_relaunch() {
  {
    const std::lock_guard lock(mutex_);
    relaunch_ = true;
  }
  quit();
}

std::optional<int> ProcessControl::exit_code() const {
  const std::lock_guard lock(mutex_);
  return exit_code_;
}

// The callback is copied under the lock and run outside it, so it can call back into this object
// without deadlocking on the non-recursive mutex.
void ProcessControl::quit() const {
  std::function<void()> quit;
  {
    const std::lock_guard lock(mutex_);
    quit = quit_;
  }
  if (quit) quit();
}

void ProcessControl::relaunch_if_requested(char** argv) const {
  std::filesystem::path executable;
  {
    const std::lock_guard lock(mutex_);
    // Without a captured path there is nothing to exec, so the call returns as if no restart had
    // been asked.
    if (!relaunch_ || executable_.empty()) return;
    executable = executable_;
  }
  // execv discards unflushed stdio buffers, so pending output is written first.
  std::fflush(nullptr);
  execv(executable.c_str(), argv);
  // Reached only when execv failed.
  std::perror("relaunch");
}

}  // namespace korva::selfupdate
