#pragma once
// Main-thread dispatch on the GLib default main context.
#include <atomic>
#include <thread>

#include "platform/main_thread.hpp"

namespace korva::platform::gtk {

class GtkMainThread final : public MainThread {
 public:
  // Constructed on the main thread.
  GtkMainThread() : main_id_(std::this_thread::get_id()) {}

  // Queues the job as an idle source of the default context. Fails once the loop has ended.
  bool post(std::function<void()> job) override;
  [[nodiscard]] bool is_current() const override { return std::this_thread::get_id() == main_id_; }

  // Marks the loop as ended: later posts fail instead of queuing work that never runs.
  void close() { closed_ = true; }

 private:
  std::thread::id main_id_;
  std::atomic<bool> closed_{false};
};

}  // namespace korva::platform::gtk
