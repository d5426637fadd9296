#include "platform/gtk/gtk_shell.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/gtk/gtk_window.hpp"

namespace korva::platform::gtk {

GtkShell::GtkShell(ShellOptions options)
    : options_(std::move(options)), main_thread_(std::make_shared<GtkMainThread>()) {}

GtkShell::~GtkShell() {
  main_thread_->close();
  windows_.clear();
}

void GtkShell::register_scheme(const std::string& scheme, SchemeHandler handler) {
  scheme_ = scheme;
  scheme_handler_ = std::make_shared<const SchemeHandler>(std::move(handler));
}

void GtkShell::register_commands(CommandDispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
}

WebKitNetworkSession* GtkShell::network_session(bool automation) const {
  if (automation) return webkit_web_context_get_network_session_for_automation(context_);
  return session_.get();
}

int GtkShell::run(std::function<Status(Shell&)> startup) {
  startup_ = std::move(startup);
  g_set_prgname(options_.program_name.c_str());
  // Software drawing, like a browser without GPU: the interface is forms and tables, and GL
  // through a software rasteriser (no GPU, a remote or virtual display) costs about 100 MB per
  // process. GDK would still open a GL context for every display it opens (in the UI and the
  // web process) although nothing draws with it, and WebKit's DMA-BUF path would import every
  // frame through EGL; software frames travel in shared memory instead. Explicit values of these
  // variables still win.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  g_setenv("GDK_DEBUG", "gl-disable", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  app_ = adopt(gtk_application_new(options_.application_id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
  // The shell's own options are read by main(); GTK gets the program name only.
  char* argv[] = {options_.program_name.data(), nullptr};
  const int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
  main_thread_->close();
  windows_.clear();
  return exit_code_ != 0 ? exit_code_ : status;
}

void GtkShell::quit() {
  if (app_) g_application_quit(G_APPLICATION(app_.get()));
}

void GtkShell::on_activate(GtkApplication* /*app*/, gpointer self) {
  static_cast<GtkShell*>(self)->activate();
}

void GtkShell::setup_web_context() {
  context_ = webkit_web_context_get_default();
  if (!options_.data_dir.empty()) {
    session_ = adopt(webkit_network_session_new(
        options_.data_dir.c_str(),
        options_.cache_dir.empty() ? nullptr : options_.cache_dir.c_str()));
  } else {
    session_ = adopt(webkit_network_session_new_ephemeral());
  }
  content_ = adopt(webkit_user_content_manager_new());
  settings_ = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings_.get(), options_.automation ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings_.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  if (scheme_handler_) install_scheme(*this, scheme_);
  install_bridge(*this);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

void GtkShell::activate() {
  if (activated_) return;  // a second activation of the same process changes nothing
  activated_ = true;
  setup_web_context();
  if (options_.automation) {
    // No window exists until the WebDriver session asks for one; keep the loop alive.
    g_application_hold(G_APPLICATION(app_.get()));
    held_ = true;
  }
  const Status status = startup_ ? startup_(*this) : ok_status();
  if (!status) {
    std::fprintf(stderr, "error while running application: %s\n", status.error().c_str());
    exit_code_ = 1;
    if (held_) g_application_release(G_APPLICATION(app_.get()));
    held_ = false;
    quit();
  }
}

GtkWebWindow& GtkShell::add_window(const WindowOptions& options, bool automation) {
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, options, automation));
  return *windows_.back();
}

Result<Window*> GtkShell::open_window(const WindowOptions& options) {
  if (!activated_) return fail("窗口只能在应用启动后创建");
  if (options_.automation) {
    if (!pending_main_) {
      pending_main_ = options;
      return static_cast<Window*>(nullptr);
    }
    return static_cast<Window*>(&add_window(options, true));
  }
  return static_cast<Window*>(&add_window(options, false));
}

void GtkShell::forget(GtkWebWindow* window) {
  const auto it = std::find_if(windows_.begin(), windows_.end(),
                               [window](const auto& w) { return w.get() == window; });
  if (it != windows_.end()) windows_.erase(it);
}

WebKitWebView* GtkShell::create_automation_view() {
  WindowOptions options = pending_main_.value_or(WindowOptions{});
  if (automation_windows_ > 0 || !pending_main_) {
    options.label = "automation-" + std::to_string(automation_windows_);
  }
  ++automation_windows_;
  GtkWebWindow& window = add_window(options, true);
  if (held_) {
    held_ = false;
    g_application_release(G_APPLICATION(app_.get()));
  }
  return window.view();
}

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession* /*session*/, gpointer self) {
  return static_cast<GtkShell*>(self)->create_automation_view();
}

}  // namespace

void GtkShell::on_automation_started(WebKitWebContext* /*context*/,
                                     WebKitAutomationSession* session, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->options_.program_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

}  // namespace korva::platform::gtk

namespace korva::platform {

std::unique_ptr<Shell> make_shell(const ShellOptions& options) {
  return std::make_unique<gtk::GtkShell>(options);
}

}  // namespace korva::platform
