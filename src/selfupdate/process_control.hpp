#pragma once
// Ending and restarting the shell on the page's request. The event loop is asked to end; once it
// has, main() re-executes the installed binary with the same arguments when a restart was asked.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace korva::selfupdate {

class ProcessControl {
 public:
  // The process's instance.
  static ProcessControl& instance();

  // Remembers the installed executable (the file a self-update replaces and a restart runs).
  // Called at start, before anything can replace it.
  void capture_executable();
  [[nodiscard]] std::filesystem::path executable() const;

  // How the event loop is asked to end (set by main()).
  void set_quit(std::function<void()> quit);

  void request_exit(int code);
  void request_relaunch();

  // The exit code asked for by process_exit, if any.
  [[nodiscard]] std::optional<int> exit_code() const;

  // After the event loop ended: when a restart was asked, replaces this process with the
  // installed executable run with `argv`. Returns only when no restart was asked or exec failed.
  void relaunch_if_requested(char** argv) const;

 private:
  void quit() const;

  mutable std::mutex mutex_;
  std::filesystem::path executable_;
  std::function<void()> quit_;
  std::optional<int> exit_code_;
  bool relaunch_ = false;
};

}  // namespace korva::selfupdate
