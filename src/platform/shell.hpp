#pragma once
// The webview shell: event loop, windows, the custom scheme and the command bridge. One
// backend implements it per platform (src/platform/gtk/); nothing outside the backend sees
// the toolkit.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "korva/result.hpp"
#include "platform/command_bridge.hpp"
#include "platform/main_thread.hpp"
#include "platform/scheme.hpp"
#include "platform/window.hpp"

namespace korva::platform {

// Receives every bridge call on the main thread, its arguments still JSON text
// (split_bridge_call), and the reply to complete.
using CommandDispatcher = std::function<void(const BridgeCallText& call, Reply reply)>;

struct ShellOptions {
  std::string application_id;  // also names the webview's storage folder
  std::string program_name;    // process and automation name
  std::string data_dir;        // persistent web storage; empty: not persisted
  std::string cache_dir;       // web cache; empty: the toolkit's default
  bool automation = false;     // let a WebDriver session drive the shell
};

class Shell {
 public:
  virtual ~Shell() = default;

  [[nodiscard]] virtual MainThread& main_thread() = 0;

  // Registrations, before run(). The scheme serves host "localhost" for every window.
  virtual void register_scheme(const std::string& scheme, SchemeHandler handler) = 0;
  virtual void register_commands(CommandDispatcher dispatcher) = 0;

  // Runs the event loop until the last window closes or quit() is called. `startup` runs once
  // on the main thread before any window exists; an error from it stops the process with that
  // error. Returns the process exit code.
  virtual int run(std::function<Status(Shell&)> startup) = 0;

  // Opens a window showing `options.url`. The pointer stays valid until the window closes.
  // Under automation the main window is created when the WebDriver session asks for one.
  virtual Result<Window*> open_window(const WindowOptions& options) = 0;

  virtual void quit() = 0;
};

// The shell of this platform.
std::unique_ptr<Shell> make_shell(const ShellOptions& options);

}  // namespace korva::platform
