#pragma once
// A native window hosting the webview.
#include <string>

namespace korva::platform {

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
};

// Owned by the shell; a window lives until it is closed. Call on the main thread.
class Window {
 public:
  virtual ~Window() = default;
  [[nodiscard]] virtual const std::string& label() const = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual void close() = 0;
};

}  // namespace korva::platform
