/*
 * Turns an Updater or a ProcessControl into bridge command handlers that decode their arguments
 * with CommandArgs and answer through the given Reply. Each handler keeps its Updater,
 * ProcessControl or ShellContext by reference, so those objects must outlive it. Checking and
 * reading events answer on the calling thread. Installing moves to the blocking pool and answers
 * from there. Relaunch and exit answer first, then hand the quit request to quit_soon, which posts
 * it back to the main thread after a short pause.
 */
#include "selfupdate/updater_commands.hpp"

#include <chrono>
#include <thread>

#include "platform/command_args.hpp"

namespace korva::selfupdate {
namespace {

// Ends the event loop a moment after the reply went out, so that the page sees its answer.
void quit_soon(const app::ShellContext& ctx, std::function<void()> request) {
  (void)ctx.runtime.spawn_blocking([&ctx, request = std::move(request)] {
    // The pause runs on a blocking-pool thread, not on the main thread, so the event loop keeps
    // running and can deliver the reply already sent. The results of spawn_blocking and post are
    // discarded, so if either refuses, the request never runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    (void)ctx.main_thread.post(request);
  });
}

}  // namespace

// ordered_json keeps insertion order, so the reply lists its keys in the order they are set here
// rather than sorted.
nlohmann::ordered_json update_json(const OfferedUpdate& update) {
  nlohmann::ordered_json out;
  out["version"] = update.version;
  out["currentVersion"] = update.current_version;
  out["date"] = update.date;
  out["body"] = update.body;
  return out;
}

platform::CommandHandler check_handler(Updater& updater) {
  return [&updater](const nlohmann::json& /*args*/, const platform::Reply& reply) {
    const auto checked = updater.check();
    // checked has three outcomes: an error, which fails the call; an empty value, meaning no
    // update is offered, which answers JSON null; or an update, which is serialised by
    // update_json.
    if (!checked) {
      reply.fail(checked.error());
    } else if (!*checked) {
      reply.ok_null();
    } else {
      reply.ok(update_json(**checked));
    }
  };
}

platform::CommandHandler install_handler(Updater& updater, const app::ShellContext& ctx) {
  return [&updater, &ctx](const nlohmann::json& args, const platform::Reply& reply) {
    const platform::CommandArgs decoded(kInstallCommand, args);
    auto token = decoded.string("token");
    if (!token) {
      reply.fail(token.error());
      return;
    }
    // The transfer holds a thread for as long as it runs: the blocking pool, not a worker.
    const bool queued = ctx.runtime.spawn_blocking([&updater, reply, token = *token] {
      // Runs on the blocking pool after the handler has returned. reply and token were copied into
      // the task so they stay alive, while updater is held by reference and must outlive the
      // transfer.
      const Status installed = updater.download_and_install(token);
      if (installed) {
        reply.ok_null();
      } else {
        reply.fail(installed.error());
      }
    });
    // When the runtime refuses the task, the handler fails the call itself, so the page still gets
    // an answer.
    if (!queued) reply.fail("异步运行时已停止");
  };
}

platform::CommandHandler events_handler(const Updater& updater) {
  return [&updater](const nlohmann::json& args, const platform::Reply& reply) {
    const platform::CommandArgs decoded(kEventsCommand, args);
    auto token = decoded.string("token");
    if (!token) {
      reply.fail(token.error());
      return;
    }
    // Both keys are required. A missing or mistyped one fails with CommandArgs' text before the
    // event log is read.
    auto after = decoded.u32("after");
    if (!after) {
      reply.fail(after.error());
      return;
    }
    reply.ok(updater.events().since(*token, *after));
  };
}

platform::CommandHandler relaunch_handler(ProcessControl& control, const app::ShellContext& ctx) {
  return [&control, &ctx](const nlohmann::json& /*args*/, const platform::Reply& reply) {
    // The check comes before any reply or quit is scheduled, so this failure leaves the process
    // running.
    if (control.executable().empty()) {
      reply.fail("无法确定客户端程序的位置");
      return;
    }
    // The reply is sent before the quit is scheduled, so the 150 ms pause in quit_soon gives it
    // time to reach the page.
    reply.ok_null();
    quit_soon(ctx, [&control] { control.request_relaunch(); });
  };
}

platform::CommandHandler exit_handler(ProcessControl& control, const app::ShellContext& ctx) {
  return [&control, &ctx](const nlohmann::json& args, const platform::Reply& reply) {
    int code = 0;
    // code stays 0 when args is not an object or when the key is missing or null. is_object is
    // tested first, so contains and [] only touch an object.
    if (args.is_object() && args.contains("code") && !args["code"].is_null()) {
      const auto value = platform::CommandArgs(kExitCommand, args).u32("code");
      if (!value) {
        reply.fail(value.error());
        return;
      }
      // u32 accepts up to 4294967295, but exit statuses stop at 255: 255 passes and 256 fails
      // here.
      if (*value > 255) {
        reply.fail(platform::invalid_arg_text(kExitCommand, "code", "exit code above 255"));
        return;
      }
      code = static_cast<int>(*value);
    }
    reply.ok_null();
    quit_soon(ctx, [&control, code] { control.request_exit(code); });
  };
}

}  // namespace korva::selfupdate
