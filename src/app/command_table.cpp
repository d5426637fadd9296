/*
 * Keeps bridge commands by exact name and runs each call with its registered handler, either
 * inline or as a task on the shared async runtime. Exceptions from handlers become failed replies.
 * dispatch takes parsed JSON arguments, while dispatch_text passes raw argument text on and parses
 * the whole message only for commands without a text handler. Spawned tasks capture handler,
 * arguments and reply by value so they can answer after the call returns.
 */
#include "app/command_table.hpp"

#include <exception>
#include <memory>

namespace korva::app {
namespace {

// A std::exception fails the call with its what() text, and anything else fails it with a generic
// message that names the command.
void run_handler(const platform::CommandHandler& handler, const nlohmann::json& args,
                 const platform::Reply& reply) {
  try {
    handler(args, reply);
  } catch (const std::exception& e) {
    reply.fail(e.what());
  } catch (...) {
    reply.fail("命令 " + reply.command() + " 执行失败");
  }
}

void run_text_handler(const platform::TextCommandHandler& handler, std::string_view args_json,
                      const platform::Reply& reply) {
  try {
    handler(args_json, reply);
  } catch (const std::exception& e) {
    reply.fail(e.what());
  } catch (...) {
    reply.fail("命令 " + reply.command() + " 执行失败");
  }
}

}  // namespace

Status CommandTable::add(platform::Command command) {
  // Exactly one of handler and text_handler must be set: the negations compare equal when both are
  // empty or both are set.
  if (command.name.empty() || (!command.handler == !command.text_handler))
    return fail("命令名称或处理函数为空");
  // A duplicate name is refused, and the first registration stays.
  if (commands_.count(command.name) != 0) return fail("命令已注册：" + command.name);
  // The key is copied first because moving command.name into the key while the command is moved
  // could leave the stored command's name empty.
  std::string name = command.name;
  commands_.emplace(std::move(name), std::move(command));
  return ok_status();
}

Status CommandTable::add_sync(std::string name, platform::CommandHandler handler) {
  return add(
      platform::Command{std::move(name), platform::Execution::kSync, std::move(handler), {}});
}

Status CommandTable::add_sync_text(std::string name, platform::TextCommandHandler handler) {
  return add(
      platform::Command{std::move(name), platform::Execution::kSync, nullptr, std::move(handler)});
}

Status CommandTable::add_async(std::string name, platform::CommandHandler handler) {
  return add(
      platform::Command{std::move(name), platform::Execution::kAsync, std::move(handler), {}});
}

void CommandTable::dispatch(const std::string& name, const nlohmann::json& args,
                            const platform::Reply& reply) const {
  const auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply.fail(platform::unknown_command_text(name));
    return;
  }
  const platform::Command& command = it->second;
  // A text handler reached with parsed arguments gets them serialized again with dump.
  if (command.text_handler) {
    const std::string text = args.dump();
    if (command.execution == platform::Execution::kSync) {
      run_text_handler(command.text_handler, text, reply);
      return;
    }
    // spawn returning false means the runtime has stopped, and the call is failed at once instead
    // of never being answered.
    const bool queued = runtime_.spawn(
        [handler = command.text_handler, text, reply] { run_text_handler(handler, text, reply); });
    if (!queued) reply.fail("异步运行时已停止，无法执行命令 " + name);
    return;
  }
  if (command.execution == platform::Execution::kSync) {
    run_handler(command.handler, args, reply);
    return;
  }
  const bool queued = runtime_.spawn(
      [handler = command.handler, args, reply] { run_handler(handler, args, reply); });
  if (!queued) reply.fail("异步运行时已停止，无法执行命令 " + name);
}

void CommandTable::dispatch_text(const platform::BridgeCallText& call,
                                 const platform::Reply& reply) const {
  const auto it = commands_.find(call.command);
  if (it == commands_.end()) {
    reply.fail(platform::unknown_command_text(call.command));
    return;
  }
  const platform::Command& command = it->second;
  // The command is found by call.command, but the call is then dispatched by the name parsed from
  // the message.
  if (!command.text_handler) {
    auto parsed = platform::parse_bridge_call(call.message);
    if (!parsed) {
      reply.fail(parsed.error());
      return;
    }
    dispatch(parsed->command, parsed->args, reply);
    return;
  }
  if (command.execution == platform::Execution::kSync) {
    run_text_handler(command.text_handler, call.args_json, reply);
    return;
  }
  const bool queued = runtime_.spawn([handler = command.text_handler, text = call.args_json,
                                      reply] { run_text_handler(handler, text, reply); });
  if (!queued) reply.fail("异步运行时已停止，无法执行命令 " + call.command);
}

bool CommandTable::contains(const std::string& name) const { return commands_.count(name) != 0; }

// The names come out sorted, following the map's order.
std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

}  // namespace korva::app
