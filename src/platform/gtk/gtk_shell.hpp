/*
 * Implements the shell on GTK 4 and WebKitGTK. run() builds the GtkApplication, and the first
 * activation sets up the web context, network session, content manager, settings, scheme and
 * bridge before calling the startup callback. Windows live in windows_ until GTK destroys them and
 * they call forget(). The main thread object is shared with reply sinks and scheme workers, and it
 * is closed before the windows are cleared, so late posts fail instead of queuing. In automation
 * mode the first requested window waits in pending_main_ until WebDriver asks for a view.
 */
#pragma once
// The GTK 4 / WebKitGTK 6 shell.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_main_thread.hpp"
#include "platform/shell.hpp"

namespace korva::platform::gtk {

class GtkWebWindow;

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;

  MainThread& main_thread() override { return *main_thread_; }
  void register_scheme(const std::string& scheme, SchemeHandler handler) override;
  void register_commands(CommandDispatcher dispatcher) override;
  // Blocks until the application quits; a nonzero exit_code_ from a failed startup wins over GTK's
  // status.
  int run(std::function<Status(Shell&)> startup) override;
  // Fails before activation; in automation mode the first call only records its options and
  // returns a null Window*.
  Result<Window*> open_window(const WindowOptions& options) override;
  void quit() override;

  // For the backend's own parts.
  [[nodiscard]] const std::shared_ptr<GtkMainThread>& gtk_main_thread() const {
    return main_thread_;
  }
  [[nodiscard]] const CommandDispatcher& dispatcher() const { return dispatcher_; }
  // Shared so that scheme worker threads keep the handler alive while they run.
  [[nodiscard]] const std::shared_ptr<const SchemeHandler>& scheme_handler() const {
    return scheme_handler_;
  }
  [[nodiscard]] GtkApplication* application() const { return app_.get(); }
  [[nodiscard]] WebKitWebContext* web_context() const { return context_; }
  [[nodiscard]] WebKitUserContentManager* content_manager() const { return content_.get(); }
  [[nodiscard]] WebKitSettings* settings() const { return settings_.get(); }
  // True gives the context's automation session, false gives session_, which is persistent when a
  // data directory is set and ephemeral otherwise.
  [[nodiscard]] WebKitNetworkSession* network_session(bool automation) const;

  // Called by a window when GTK destroys it.
  void forget(GtkWebWindow* window);
  // Called by the automation session: the view WebDriver drives.
  WebKitWebView* create_automation_view();

 private:
  static void on_activate(GtkApplication* app, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  void activate();
  void setup_web_context();
  GtkWebWindow& add_window(const WindowOptions& options, bool automation);

  ShellOptions options_;
  // Copies are held by reply sinks and scheme workers.
  std::shared_ptr<GtkMainThread> main_thread_;
  std::string scheme_;
  std::shared_ptr<const SchemeHandler> scheme_handler_;
  CommandDispatcher dispatcher_;
  std::function<Status(Shell&)> startup_;

  GObjectPtr<GtkApplication> app_;
  WebKitWebContext* context_ = nullptr;  // the default context, not ours to free
  GObjectPtr<WebKitNetworkSession> session_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitSettings> settings_;
  // Cleared explicitly by the destructor and at the end of run, after main_thread_ is closed.
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  std::optional<WindowOptions> pending_main_;  // automation: opened when WebDriver asks
  // Counts automation views; the second view gets the label "automation-1", and so does the first
  // if pending_main_ was never set.
  int automation_windows_ = 0;
  bool activated_ = false;
  // True while g_application_hold keeps the loop alive with no window; it is released by the first
  // automation view or by a failed startup.
  bool held_ = false;
  int exit_code_ = 0;
};

// Pieces in their own files.
void install_scheme(GtkShell& shell, const std::string& scheme);
void install_bridge(GtkShell& shell);

}  // namespace korva::platform::gtk
