/*
 * Gives each call one shared reply State whose atomic flag lets exactly one of ok, fail or the
 * State's destructor reach the sink. parse_bridge_call reads a whole message and folds packed byte
 * members back into the arguments. split_bridge_call extracts only the command name when the text
 * has the script's fixed prefix, otherwise falls back to a full parse, and keeps the arguments and
 * packed lines as text.
 */
#include "platform/command_bridge.hpp"

#include <optional>
#include <utility>

#include "platform/packed_bytes.hpp"

namespace korva::platform {

struct Reply::State {
  std::string command;
  std::shared_ptr<ReplySink> sink;
  std::atomic<bool> done{false};

  State(std::string name, std::shared_ptr<ReplySink> s)
      : command(std::move(name)), sink(std::move(s)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // exchange returns the previous flag, so across threads only the first caller sees false and
  // wins.
  bool claim() { return !done.exchange(true); }

  ~State() {
    if (claim() && sink) sink->reject("命令 " + command + " 未返回结果");
  }
};

Reply::Reply(std::string command, std::shared_ptr<ReplySink> sink)
    : state_(std::make_shared<State>(std::move(command), std::move(sink))) {}

void Reply::ok(const nlohmann::ordered_json& value) const {
  if (!state_->claim()) return;
  // Strings that are not UTF-8 are written with U+FFFD rather than failing the reply.
  state_->sink->resolve(
      value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Reply::fail(std::string message) const {
  if (!state_->claim()) return;
  state_->sink->reject(std::move(message));
}

const std::string& Reply::command() const { return state_->command; }

bool Reply::completed() const { return state_->done.load(); }

Result<BridgeCall> parse_bridge_call(std::string_view json_text) {
  const auto [envelope, packed] = split_packed(json_text);
  // Invalid JSON yields a discarded value rather than an exception, and that fails the object
  // check below.
  auto message = nlohmann::json::parse(envelope, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return fail("bridge message must be a JSON object");
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string()) {
    return fail("bridge message must name its command");
  }
  BridgeCall call;
  call.command = command->get<std::string>();
  if (const auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
  // Packed members go back in place as arrays of numbers.
  if (auto put = put_packed_members(call.command, packed, call.args); !put) {
    return fail(put.error());
  }
  return call;
}

namespace {

// The call when `text` has the script's exact shape; nothing otherwise.
std::optional<BridgeCallText> split_plain_call(std::string_view text) {
  constexpr std::string_view kHead = R"({"command":")";
  constexpr std::string_view kArgs = R"(,"args":)";
  // The extra 3 bytes cover the name's closing quote, one argument character and the final brace.
  if (text.size() < kHead.size() + kArgs.size() + 3 || text.substr(0, kHead.size()) != kHead ||
      text.back() != '}') {
    return std::nullopt;
  }
  std::size_t end = kHead.size();
  bool escaped = false;
  // Stops at the first unescaped quote; a backslash skips the next character, so \" does not end
  // the name.
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      break;
    }
  }
  if (end >= text.size()) return std::nullopt;
  // Starts one character back to include the opening quote, so JSON decodes the name's escapes;
  // e.g. "a\"b" yields a"b.
  const std::string_view name_json = text.substr(kHead.size() - 1, end - kHead.size() + 2);
  const std::size_t args_at = end + 1 + kArgs.size();
  // Empty argument text is refused here, e.g. {"command":"x","args":} gives args_at 22 with size
  // 23, and then takes the full parse.
  if (text.substr(end + 1, kArgs.size()) != kArgs || args_at >= text.size() - 1) {
    return std::nullopt;
  }
  auto name = nlohmann::json::parse(name_json, nullptr, /*allow_exceptions=*/false);
  if (!name.is_string()) return std::nullopt;
  return BridgeCallText{name.get<std::string>(),
                        std::string(text.substr(args_at, text.size() - 1 - args_at)), text};
}

}  // namespace

Result<BridgeCallText> split_bridge_call(std::string_view json_text) {
  // Packed members stay text as well: they follow the argument text (packed_bytes.hpp).
  const auto [envelope, packed] = split_packed(json_text);
  if (auto plain = split_plain_call(envelope)) {
    plain->args_json.append(packed);
    // split_plain_call saw only the envelope, so `message` is reset to the whole text, packed
    // lines included.
    plain->message = json_text;
    return std::move(*plain);
  }
  auto call = parse_bridge_call(envelope);
  if (!call) return fail(call.error());
  return BridgeCallText{std::move(call->command), call->args.dump().append(packed), json_text};
}

std::string unknown_command_text(std::string_view command) {
  return "command `" + std::string(command) + "` not found";
}

}  // namespace korva::platform
