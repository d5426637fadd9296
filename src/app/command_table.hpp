#pragma once
// The table of bridge commands. Each module registers its commands with a function of its
// own (register_desktop_commands, register_print_commands, register_update_commands); the
// bridge dispatches every page call by exact name.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"
#include "platform/async_runtime.hpp"
#include "platform/command_bridge.hpp"

namespace korva::app {

class CommandTable {
 public:
  explicit CommandTable(platform::AsyncRuntime& runtime) : runtime_(runtime) {}

  // Adds a command; an empty or already registered name is refused.
  Status add(platform::Command command);
  Status add_sync(std::string name, platform::CommandHandler handler);
  Status add_async(std::string name, platform::CommandHandler handler);
  // A synchronous command that reads its argument text itself.
  Status add_sync_text(std::string name, platform::TextCommandHandler handler);

  // Runs a call: synchronous commands at once on this thread, asynchronous ones as a task on
  // the runtime. An unknown name is rejected with the standard text; an exception escaping a
  // handler rejects the call with its message.
  void dispatch(const std::string& name, const nlohmann::json& args,
                const platform::Reply& reply) const;
  // Runs a call whose arguments are still JSON text: a command with a text handler gets the
  // argument text as it is; for the others the whole message is read as parse_bridge_call
  // reads it, with the same failures.
  void dispatch_text(const platform::BridgeCallText& call, const platform::Reply& reply) const;

  [[nodiscard]] bool contains(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  platform::AsyncRuntime& runtime_;
  std::map<std::string, platform::Command, std::less<>> commands_;
};

}  // namespace korva::app
