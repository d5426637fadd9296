#include "app/commands/desktop_commands.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "frontend/marker.hpp"

namespace korva::app {

nlohmann::ordered_json desktop_info(const AppConfig& config, const frontend::FrontendState& state,
                                    const Environment& env) {
  const auto active = state.active();
  nlohmann::ordered_json info = nlohmann::ordered_json::object();
  info["app_version"] = config.version;
  info["builtin_version"] = state.builtin_version();
  info["active_version"] = active ? nlohmann::ordered_json(active->version) : nullptr;
  info["current_version"] = active ? active->version : state.builtin_version();
  info["update_base"] = update_base(env, config.default_update_base);
  info["hot_root"] = state.hot_root().string();
  info["platform"] = platform_name();
  return info;
}

Status rollback_frontend(frontend::FrontendState& state, LogSink& log) {
  const std::filesystem::path marker = state.hot_root() / frontend::kMarkerFile;
  std::error_code ec;
  (void)std::filesystem::symlink_status(marker, ec);
  if (!ec) {
    // Deleted as a file: a directory in its place is an error, not something to remove.
    if (::unlink(marker.c_str()) != 0) {
      const std::error_code error(errno, std::system_category());
      return prefixed("删除版本标记失败：", error.message());
    }
  }
  state.set_active(std::nullopt);
  log.write("已回退到内置资源");
  return ok_status();
}

void register_desktop_commands(CommandTable& table, const ShellContext& ctx) {
  (void)table.add_sync("desktop_info", [&ctx](const nlohmann::json&, const platform::Reply& reply) {
    reply.ok(desktop_info(ctx.config, *ctx.frontend, ctx.env));
  });

  (void)table.add_sync(
      "rollback_frontend", [&ctx](const nlohmann::json&, const platform::Reply& reply) {
        const auto run = [state = ctx.frontend, &log = ctx.log, reply] {
          const auto status = rollback_frontend(*state, log);
          if (status) {
            reply.ok_null();
          } else {
            reply.fail(status.error());
          }
        };
        // An install holds the lock while it runs; the rollback then waits for it off the
        // main thread and answers when it is done, so that it has the last word.
        std::unique_lock lock(*ctx.hot_root_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
          run();
          return;
        }
        const bool queued = ctx.runtime.spawn_blocking([mutex = ctx.hot_root_mutex, run] {
          const std::lock_guard wait(*mutex);
          run();
        });
        if (!queued) reply.fail("删除版本标记失败：异步运行时已停止");
      });
}

}  // namespace korva::app
