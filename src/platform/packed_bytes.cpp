/*
 * Carries byte arrays beside JSON command arguments as text. A member reads kPackedMark, the
 * JSON-quoted key, a space, the decimal unpacked length, a space, and then the base64 of the
 * zlib-compressed bytes. read_args_text splits the text at the first mark, parses the JSON part,
 * reads each member, rejects any repeated key, unpacks the bytes and checks them against the
 * announced length, and stores them in the argument object under their key. One member can be kept
 * apart instead. The announced length is bounded by what the base64 could hold before any buffer
 * is allocated.
 */
#include "platform/packed_bytes.hpp"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/command_args.hpp"

namespace korva::platform {
namespace {

// Deflate never packs more than 1032 bytes into one (a run of 258 in a code of about two
// bits); with the stream's header, checksum and base64 this bounds what a text can carry.
constexpr std::size_t kMaxInflateRatio = 1032;

// An upper bound on the unpacked size: 8 base64 characters give 6 + 3 = 9 packed bytes, so at most
// 9288 bytes. The result saturates instead of overflowing.
std::size_t most_unpacked(std::size_t base64_size) {
  const std::size_t packed = base64_size / 4 * 3 + 3;
  if (packed > std::numeric_limits<std::size_t>::max() / kMaxInflateRatio) {
    return std::numeric_limits<std::size_t>::max();
  }
  return packed * kMaxInflateRatio;
}

// '=' is admitted anywhere; its placement is checked only when the text is decoded.
bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// The JSON string at the start of `text` (with its quotes), or nothing.
std::optional<std::string_view> json_string_at(std::string_view text) {
  // A backslash skips the character after it, so for "a\"b" 3 the result is "a\"b" with its
  // quotes. The escapes are validated later by the JSON parser.
  if (text.empty() || text.front() != '"') return std::nullopt;
  bool escaped = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      return text.substr(0, i + 1);
    }
  }
  return std::nullopt;
}

// A decimal count without sign or leading zeros.
std::optional<std::size_t> count_at(std::string_view text, std::size_t& used) {
  // used reports how many digits were consumed. "0" is accepted, while "007" and text with no
  // digits are rejected.
  used = 0;
  std::size_t value = 0;
  while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
    const auto digit = static_cast<std::size_t>(text[used] - '0');
    // Rejects the digit when value * 10 + digit would exceed SIZE_MAX.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++used;
  }
  if (used == 0 || (used > 1 && text[0] == '0')) return std::nullopt;
  return value;
}

Result<std::vector<std::uint8_t>> from_base64(std::string_view data) {
  // Unpadded base64 is rejected here.
  if (data.size() % 4 != 0) return fail("packed bytes are not base64");
  // Allows 3 bytes per 4 characters; padding makes the real size smaller, hence the resize below.
  std::vector<std::uint8_t> out(data.size() / 4 * 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // end must reach the end of the input, so no trailing characters are tolerated.
  if (sodium_base642bin(out.data(), out.size(), data.data(), data.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != data.data() + data.size()) {
    return fail("packed bytes are not base64");
  }
  out.resize(size);
  return out;
}

struct InflateStream {
  z_stream stream{};
  bool open = false;
  // open records whether initialisation succeeded, and only an opened stream is ended.
  InflateStream() { open = inflateInit(&stream) == Z_OK; }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() {
    if (open) inflateEnd(&stream);
  }
};

std::string zlib_text(const z_stream& stream, const char* otherwise) {
  return std::string("packed bytes are corrupt: ") +
         (stream.msg != nullptr ? stream.msg : otherwise);
}

}  // namespace

// Compresses at zlib's default level into a buffer of compressBound size and returns an empty
// string if compression fails. The length written is that of the uncompressed bytes.
std::string packed_member_text(std::string_view key, std::span<const std::uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) {
    return {};
  }
  // The encoded length counted by sodium includes the terminating NUL.
  std::string base64(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), packed.data(), size,
                    sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);  // the terminating NUL
  return std::string(kPackedMark) +
         nlohmann::json(std::string(key))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         " " + std::to_string(bytes.size()) + " " + base64;
}

// Everything from the first mark on counts as packed; with no mark the packed part is empty.
ArgsText split_packed(std::string_view text) {
  const auto at = text.find(kPackedMark);
  if (at == std::string_view::npos) return ArgsText{text, {}};
  return ArgsText{text.substr(0, at), text.substr(at)};
}

// Each member's data is a view into `packed`, which must outlive the result. An empty input gives
// no members.
Result<std::vector<PackedMember>> read_packed_members(std::string_view packed) {
  std::vector<PackedMember> members;
  std::set<std::string, std::less<>> keys;
  while (!packed.empty()) {
    if (!packed.starts_with(kPackedMark)) return fail("malformed packed member");
    packed.remove_prefix(kPackedMark.size());
    const auto key_json = json_string_at(packed);
    if (!key_json) return fail("malformed packed member");
    // Parsing unescapes the key; anything but a string is rejected.
    const auto key = nlohmann::json::parse(*key_json, nullptr, /*allow_exceptions=*/false);
    if (!key.is_string()) return fail("malformed packed member");
    packed.remove_prefix(key_json->size());
    if (!packed.starts_with(' ')) return fail("malformed packed member");
    packed.remove_prefix(1);
    std::size_t used = 0;
    const auto length = count_at(packed, used);
    if (!length) return fail("malformed packed member");
    packed.remove_prefix(used);
    if (!packed.starts_with(' ')) return fail("malformed packed member");
    packed.remove_prefix(1);
    // When no further mark exists, find returns npos and the data runs to the end.
    const auto data_end = std::min(packed.find(kPackedMark), packed.size());
    const std::string_view data = packed.substr(0, data_end);
    // Only the character set is checked here; decoding happens in unpack_bytes.
    if (!std::all_of(data.begin(), data.end(), is_base64_char)) {
      return fail("malformed packed member");
    }
    packed.remove_prefix(data_end);
    std::string name = key.get<std::string>();
    if (!keys.insert(name).second) return fail("packed member `" + name + "` appears twice");
    members.push_back(PackedMember{std::move(name), *length, data});
  }
  return members;
}

// The bound check comes first so that a huge announced length is refused before out(length)
// allocates it.
Result<std::vector<std::uint8_t>> unpack_bytes(std::string_view data, std::size_t length) {
  if (length > most_unpacked(data.size())) {
    return fail("packed bytes are too short for the announced " + std::to_string(length) +
                " bytes");
  }
  auto packed = from_base64(data);
  if (!packed) return fail(packed.error());

  InflateStream inflater;
  if (!inflater.open) return fail("packed bytes cannot be unpacked: out of memory");
  z_stream& z = inflater.stream;
  std::vector<std::uint8_t> out(length);
  // With length 0, next_out must still point somewhere valid.
  std::uint8_t spare = 0;  // zlib wants somewhere to write even when nothing is expected
  std::uint8_t* next_out = out.empty() ? &spare : out.data();
  std::size_t out_left = length;
  std::size_t in_left = packed->size();
  z.next_in = packed->data();
  z.next_out = next_out;
  int status = Z_OK;
  // avail_in and avail_out are uInt, so larger buffers are fed in slices of at most this size.
  constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
  for (;;) {
    const auto in_now = static_cast<uInt>(std::min(in_left, kChunk));
    const auto out_now = static_cast<uInt>(std::min(out_left, kChunk));
    z.avail_in = in_now;
    z.avail_out = out_now;
    status = inflate(&z, Z_FINISH);
    // Only what inflate consumed and produced in this round is subtracted.
    in_left -= in_now - z.avail_in;
    out_left -= out_now - z.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
        status == Z_STREAM_ERROR) {
      return fail(zlib_text(z, "invalid data"));
    }
    // Z_BUF_ERROR or Z_OK: go on while a chunk boundary stopped it, else the data ran out
    // or more bytes came than announced.
    const bool in_stalled = z.avail_in == 0 && in_left == 0;
    // The output is full with the stream still open, so more bytes follow than were announced.
    const bool out_full = z.avail_out == 0 && out_left == 0;
    if (out_full) {
      return fail("packed bytes hold more than the announced " + std::to_string(length) + " bytes");
    }
    if (in_stalled) return fail("packed bytes are incomplete");
  }
  // The stream ended but input bytes remain after it.
  if (in_left != 0) return fail("packed bytes have data after their end");
  // The stream ended early; for example, 10 bytes announced and 7 found gives "hold 7 bytes, not
  // the announced 10".
  if (out_left != 0) {
    return fail("packed bytes hold " + std::to_string(length - out_left) + " bytes, not the " +
                "announced " + std::to_string(length));
  }
  return out;
}

Result<std::vector<std::uint8_t>> unpack_bytes(const PackedMember& member) {
  return unpack_bytes(member.data, member.length);
}

// With empty packed text, args is untouched and nothing is kept. Otherwise args must be an object,
// and each member replaces any value of the same key with its bytes; the member named by `apart`
// is returned instead of being stored.
Result<std::optional<std::vector<std::uint8_t>>> put_packed_members_but(
    std::string_view command, std::string_view packed, std::optional<std::string_view> apart,
    nlohmann::json& args) {
  std::optional<std::vector<std::uint8_t>> kept;
  if (packed.empty()) return kept;
  auto members = read_packed_members(packed);
  if (!members) {
    return fail("invalid args for command `" + std::string(command) + "`: " + members.error());
  }
  if (!args.is_object()) {
    return fail("invalid args for command `" + std::string(command) +
                "`: packed members need an argument object");
  }
  for (const PackedMember& member : *members) {
    auto bytes = unpack_bytes(member);
    if (!bytes) return fail(invalid_arg_text(command, member.key, bytes.error()));
    // A nullopt `apart` never equals a key, so every member goes into args.
    if (member.key == apart) {
      kept = std::move(*bytes);
    } else {
      args[member.key] = std::move(*bytes);
    }
  }
  return kept;
}

Status put_packed_members(std::string_view command, std::string_view packed, nlohmann::json& args) {
  auto kept = put_packed_members_but(command, packed, std::nullopt, args);
  if (!kept) return fail(kept.error());
  return ok_status();
}

Result<nlohmann::json> read_args_text(std::string_view command, std::string_view args_text) {
  const auto [json_text, packed] = split_packed(args_text);
  // An empty JSON part does not parse, so packed members need at least an object before the first
  // mark.
  auto args = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    return fail("invalid args for command `" + std::string(command) + "`: not JSON");
  }
  if (auto put = put_packed_members(command, packed, args); !put) return fail(put.error());
  return args;
}

}  // namespace korva::platform
