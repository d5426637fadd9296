/*
 * Adapts the update service to bridge handlers. Each handler or task builds UpdateDeps from the
 * shell context through with_deps, runs one service call and maps its result to the reply. The
 * handlers keep a reference to the context, so the context must outlive them.
 */
#include "hotupdate/update_commands.hpp"

#include <memory>

namespace korva::hotupdate {
namespace {

// Runs `fn` with the dependencies of one operation. The state and the lock are shared
// pointers of the context, kept alive for the whole call.
template <typename Fn>
auto with_deps(const app::ShellContext& ctx, Fn fn) {
  const std::shared_ptr<frontend::FrontendState> state = ctx.frontend;
  const std::shared_ptr<std::mutex> mutex = ctx.hot_root_mutex;
  // Missing frontend state is reported by throwing, not through the Result.
  if (!state) throw std::runtime_error("界面资源状态尚未就绪");
  const UpdateDeps deps{
      .state = *state,
      .env = ctx.env,
      .log = ctx.log,
      .app_version = ctx.config.version,
      .hot_root_mutex = *mutex,
      .run_blocking = runtime_runner(ctx.runtime),
  };
  return fn(deps);
}

}  // namespace

platform::CommandHandler check_frontend_update_handler(const app::ShellContext& ctx) {
  return [&ctx](const nlohmann::json& /*args*/, const platform::Reply& reply) {
    // An error rejects, an empty result resolves to null, and a manifest resolves to its JSON.
    const auto checked = with_deps(ctx, [](const UpdateDeps& deps) { return check_update(deps); });
    if (!checked) {
      reply.fail(checked.error());
    } else if (!*checked) {
      reply.ok_null();
    } else {
      reply.ok(manifest_json(**checked));
    }
  };
}

platform::CommandHandler apply_frontend_update_handler(const app::ShellContext& ctx) {
  return [&ctx](const nlohmann::json& /*args*/, const platform::Reply& reply) {
    const auto applied = with_deps(ctx, [](const UpdateDeps& deps) { return apply_update(deps); });
    if (applied) {
      reply.ok(*applied);
    } else {
      reply.fail(applied.error());
    }
  };
}

std::function<void()> auto_update_task(const app::ShellContext& ctx) {
  return [&ctx] {
    // Outcomes are only logged inside auto_update, so nothing reaches a caller.
    with_deps(ctx, [](const UpdateDeps& deps) {
      auto_update(deps);
      return 0;
    });
  };
}

}  // namespace korva::hotupdate
