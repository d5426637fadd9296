// Bridge messages and argument decoding on arbitrary bytes: a call message as the page posts
// it, decoded into the arguments a printing call takes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/command_args.hpp"
#include "platform/command_bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva::platform;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Splitting reads only the name; whatever it hands over refers to the message.
  if (const auto split = split_bridge_call(input); split && split->message != input) std::abort();

  const auto call = parse_bridge_call(input);
  if (!call) return 0;
  const CommandArgs args(call->command, call->args);
  const auto check_message = [&](const auto& result) {
    // Every refusal names the command.
    if (!result && result.error().find(call->command) == std::string::npos) std::abort();
  };
  check_message(args.u32("width"));
  check_message(args.u32("heightMm"));
  check_message(args.bytes("pixels"));
  check_message(args.optional_string("printerName"));
  check_message(args.string("version"));
  if (const auto pixels = args.bytes("pixels"); pixels && call->args.is_object()) {
    if (pixels->size() != call->args["pixels"].size()) std::abort();
  }
  return 0;
}
