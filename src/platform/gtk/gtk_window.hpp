#pragma once
// A GTK window holding one web view.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/window.hpp"

namespace korva::platform::gtk {

class GtkShell;

class GtkWebWindow final : public Window {
 public:
  // Creates and shows the window. `automation`: the view is driven by a WebDriver session.
  GtkWebWindow(GtkShell& shell, WindowOptions options, bool automation);
  ~GtkWebWindow() override;
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  [[nodiscard]] const std::string& label() const override { return options_.label; }
  void navigate(const std::string& url) override;
  void reload() override;
  void close() override;

  [[nodiscard]] WebKitWebView* view() const { return view_; }

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_map(GtkWidget* widget, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  GtkShell& shell_;
  WindowOptions options_;
  GtkWindow* window_ = nullptr;    // owned by GTK's list of toplevels
  WebKitWebView* view_ = nullptr;  // owned by the window
};

}  // namespace korva::platform::gtk
