#pragma once
// The command bridge between the page and native code: the page calls a command by name with
// a JSON object and gets a promise; the command answers once, from any thread, with a JSON
// value or an error text.
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::platform {

// Where a reply goes; implemented by the webview backend (and by tests). Exactly one of the
// two is called, once, from any thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // `json_text` is the result serialised as JSON; member order is kept as written.
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string message) = 0;
};

// The answer to one call. Copies share the call; the first completion wins and later ones are
// ignored. A call whose every copy is dropped unanswered is rejected, so the page never waits
// on a forgotten call.
class Reply {
 public:
  Reply(std::string command, std::shared_ptr<ReplySink> sink);

  // Resolves with a JSON value; objects keep their member order.
  void ok(const nlohmann::ordered_json& value) const;
  // Resolves with null.
  void ok_null() const { ok(nullptr); }
  // Rejects with a plain text.
  void fail(std::string message) const;

  [[nodiscard]] const std::string& command() const;
  [[nodiscard]] bool completed() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

enum class Execution {
  kSync,   // runs on the thread that delivers the call (the main thread) and answers at once
  kAsync,  // moved into a task on the async runtime; the handler's thread returns at once
};

using CommandHandler = std::function<void(const nlohmann::json& args, Reply reply)>;
// A handler that reads the argument value's JSON text itself ("null" when the page sent
// none), for commands whose arguments are too large for a general JSON document. Packed
// byte members may follow the JSON value (packed_bytes.hpp: split_packed, read_args_text).
using TextCommandHandler = std::function<void(std::string_view args_json, Reply reply)>;

// Exactly one of the two handlers is set.
struct Command {
  std::string name;
  Execution execution = Execution::kSync;
  CommandHandler handler;
  TextCommandHandler text_handler;
};

// One call as the page's script sends it: {"command": name, "args": value-or-null}.
struct BridgeCall {
  std::string command;
  nlohmann::json args;  // null when the page sent none
};

// Reads a call from the JSON text the injected script posts, with any packed byte members
// after it set back into the arguments as arrays of numbers (packed_bytes.hpp). Fails with a
// text for anything else (not JSON, not an object, no command name, a bad packed member).
Result<BridgeCall> parse_bridge_call(std::string_view json_text);

// One call with its argument value left as JSON text.
struct BridgeCallText {
  std::string command;
  // "null" when the page sent none. Packed byte members of the message follow the JSON
  // value as they came (read them with split_packed / read_args_text).
  std::string args_json;
  std::string_view message;  // the whole message, for commands that read it in full
};

// Splits a call without reading its arguments: the injected script writes
// {"command":"name","args":…} with no spaces, and only the name is read. Any other text is
// read in full (parse_bridge_call), with the same failures. Packed members after the call are
// not read either: they are appended to the argument text. `message` refers to `json_text`.
Result<BridgeCallText> split_bridge_call(std::string_view json_text);

// Text of the rejection for a name that is not in the table.
std::string unknown_command_text(std::string_view command);

}  // namespace korva::platform
