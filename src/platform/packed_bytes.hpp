#pragma once
// Byte arrays that cross the bridge packed. A receipt bitmap is two million bytes; written
// as JSON numbers it is eight megabytes of text, and WebKit carries script messages at a
// few megabytes a second. The injected script therefore takes every argument member that
// is a byte array (a Uint8Array, a Uint8ClampedArray or a long array of integers 0–255) out
// of the argument JSON and appends it to the message, zlib-compressed and in base64:
//
//   {"command":"print_receipt_silent","args":{"width":438,…}}
//   #"pixels" 2102400 eJzt3c…
//
// Each packed member starts a line with '#': the key as a JSON string, the number of bytes
// and the base64 text of the zlib stream, separated by single spaces. A JSON text never
// holds a line break followed by '#' (not as white space, not inside a string), so a
// message without packed members is read exactly as before.
//
// Nothing of this reaches the page or a command's semantics: a command that reads its
// arguments as a JSON document gets every packed member back as an array of numbers.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::platform {

// What starts a packed member: a line break, then '#'.
inline constexpr std::string_view kPackedMark = "\n#";

// One packed member as it stands in the message; `data` refers to the message.
struct PackedMember {
  std::string key;
  std::size_t length = 0;  // bytes once unpacked
  std::string_view data;   // base64 of the zlib stream
};

// One packed member as the injected script writes it (kPackedMark included): the native
// writer of the same form, for tests, fuzzers and benchmarks.
std::string packed_member_text(std::string_view key, std::span<const std::uint8_t> bytes);

// A call's argument text split into the JSON value and the packed members after it
// ("" when there are none; otherwise starting with kPackedMark). Both refer to `args_text`.
struct ArgsText {
  std::string_view json;
  std::string_view packed;
};
ArgsText split_packed(std::string_view text);

// Reads the packed members (the `packed` part of split_packed). Fails with a description
// for anything that is not a list of well-formed members.
Result<std::vector<PackedMember>> read_packed_members(std::string_view packed);

// The bytes of one member: base64 decoded, inflated, exactly `length` of them. Fails with a
// description when the data is not base64, not a complete zlib stream (checksum included),
// or unpacks to any other number of bytes. A length the data could never unpack to (more
// than deflate's largest ratio allows) is refused before anything is allocated.
Result<std::vector<std::uint8_t>> unpack_bytes(std::string_view data, std::size_t length);
Result<std::vector<std::uint8_t>> unpack_bytes(const PackedMember& member);

// Sets every packed member of `packed` (the `packed` part of split_packed) in `args` as an
// array of numbers under its key; `args` must then be an object. Failures are the standard
// argument-error texts of `command` (naming the key when known).
Status put_packed_members(std::string_view command, std::string_view packed, nlohmann::json& args);

// As put_packed_members, except that the bytes of the member named `apart` are returned
// rather than set in `args` (nothing when there is no such member), so that a command can
// take a large byte array without an array of numbers in between.
Result<std::optional<std::vector<std::uint8_t>>> put_packed_members_but(
    std::string_view command, std::string_view packed, std::optional<std::string_view> apart,
    nlohmann::json& args);

// The argument value of `command` from its text with packed members: the JSON value, with
// every packed member set as an array of numbers under its key. The JSON value must then be
// an object. Failures are the standard argument-error texts (naming the key when known).
Result<nlohmann::json> read_args_text(std::string_view command, std::string_view args_text);

}  // namespace korva::platform
