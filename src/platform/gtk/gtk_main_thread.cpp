#include "platform/gtk/gtk_main_thread.hpp"

#include <glib.h>

#include <memory>

namespace korva::platform::gtk {
namespace {

using Job = std::function<void()>;

gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)).reset(); }

}  // namespace

bool GtkMainThread::post(std::function<void()> job) {
  if (closed_) return false;
  auto owned = std::make_unique<Job>(std::move(job));
  // g_idle_add_full attaches to the default context, which the main loop runs; the source owns
  // the job from here on and frees it with free_job.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, owned.release(), free_job);
  return true;
}

}  // namespace korva::platform::gtk
