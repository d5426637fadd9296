/*
 * Puts one WebKit view, which shares the shell's context, session, content manager and settings,
 * into an application window, loads the URL and presents it. GTK drives its lifetime: the destroy
 * signal disconnects the handlers, clears window_ and asks the shell to forget the object, which
 * deletes it. close() only destroys the GTK window, so every deletion goes through that path. A
 * policy handler keeps the view on the app's own pages and sends new-window links over http(s) to
 * the system browser. On X11, a map handler centres the window on its monitor.
 */
#include "platform/gtk/gtk_window.hpp"

#include <string_view>

#include "platform/gtk/gtk_shell.hpp"

// Centring needs the X11 surface: GTK 4 has no call to position a toplevel.
#include <X11/Xlib.h>
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
#include <gdk/x11/gdkx.h>
G_GNUC_END_IGNORE_DEPRECATIONS

namespace korva::platform::gtk {
namespace {

// substr clamps to the text, so a prefix longer than the text compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Pages of the shell's own origin, and the blank documents frames start with.
bool is_inside_app(std::string_view uri) {
  // Also admits the bare origin without its slash, about: pages, blobs of the app origin and data:
  // documents.
  return starts_with(uri, "app://localhost/") || uri == "app://localhost" ||
         starts_with(uri, "about:") || starts_with(uri, "blob:app://localhost/") ||
         starts_with(uri, "data:");
}

bool is_web_link(std::string_view uri) {
  return starts_with(uri, "https://") || starts_with(uri, "http://");
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkShell& shell, WindowOptions options, bool automation)
    : shell_(shell), options_(std::move(options)) {
  // Every property is given at construction, so the view is tied to the shell's shared objects
  // from the start.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                  //
                                       "web-context", shell.web_context(),                    //
                                       "network-session", shell.network_session(automation),  //
                                       "user-content-manager", shell.content_manager(),       //
                                       "settings", shell.settings(),                          //
                                       "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
  window_ = GTK_WINDOW(gtk_application_window_new(shell.application()));
  gtk_window_set_title(window_, options_.title.c_str());
  gtk_window_set_default_size(window_, options_.width, options_.height);
  // The minimum size is set on the view, which keeps the window from shrinking below it.
  gtk_widget_set_size_request(GTK_WIDGET(view_), options_.min_width, options_.min_height);
  gtk_window_set_child(window_, GTK_WIDGET(view_));

  // Every handler gets `this` as its data, which is what disconnect_by_data relies on later.
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  if (options_.centered) g_signal_connect(window_, "map", G_CALLBACK(on_map), this);

  webkit_web_view_load_uri(view_, options_.url.c_str());
  gtk_window_present(window_);
}

// A non-null window_ means the object is being deleted by the shell while GTK's window still
// lives; disconnecting stops a later destroy from calling into freed memory.
GtkWebWindow::~GtkWebWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
  }
}

void GtkWebWindow::navigate(const std::string& url) {
  webkit_web_view_load_uri(view_, url.c_str());
}

void GtkWebWindow::reload() { webkit_web_view_reload(view_); }

// Destruction runs on_destroy, which deletes this object, so no member may be touched after this
// call.
void GtkWebWindow::close() {
  if (window_ != nullptr) gtk_window_destroy(window_);
}

void GtkWebWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  // Disconnects before forget so the destructor, which then sees a null window_, has nothing left
  // to do.
  g_signal_handlers_disconnect_by_data(window->view_, window);
  g_signal_handlers_disconnect_by_data(window->window_, window);
  window->window_ = nullptr;
  // Nothing may use `window` after this line.
  window->shell_.forget(window);  // deletes `window`
}

// Fires when the page asks to close, for example through window.close().
void GtkWebWindow::on_view_close(WebKitWebView* /*view*/, gpointer self) {
  static_cast<GtkWebWindow*>(self)->close();
}

void GtkWebWindow::on_map(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!GDK_IS_X11_DISPLAY(display)) return;  // elsewhere the compositor places windows
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  // The allocated size is used once it exists, otherwise the requested default size.
  const int width =
      gtk_widget_get_width(widget) > 0 ? gtk_widget_get_width(widget) : window->options_.width;
  const int height =
      gtk_widget_get_height(widget) > 0 ? gtk_widget_get_height(widget) : window->options_.height;
  // A 1280-wide window on a monitor at x 0 and 1920 wide lands at x 320; a 2000-wide window would
  // give -40, which is clamped to the monitor's left edge.
  const int x = area.x + (area.width - width) / 2;
  const int y = area.y + (area.height - height) / 2;
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
              x > area.x ? x : area.x, y > area.y ? y : area.y);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Returning TRUE means the decision is made here; other decision types return FALSE and are left
// to WebKit.
gboolean GtkWebWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer /*self*/) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view uri = raw != nullptr ? raw : "";
  // The bridge belongs to the shell's own pages: the webview never leaves app://localhost.
  // Links that open a new window go to the system browser instead.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_inside_app(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A new-window request never opens a view here: http(s) links go to the default handler, and all
  // other requests are dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && is_web_link(uri)) {
    // Fire and forget: no callback is given, so a launch failure goes unnoticed.
    g_app_info_launch_default_for_uri_async(raw, nullptr, nullptr, nullptr, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace korva::platform::gtk
