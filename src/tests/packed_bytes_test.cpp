/*
 * Tests the packed-member text that carries byte arrays after a JSON text. packed_member_text
 * writes a member that starts with a newline and "#", then the quoted key, the byte count, and the
 * base64 text of a zlib stream. split_packed separates the JSON prefix from the members,
 * read_packed_members checks and parses them, and unpack_bytes inflates and compares the result
 * with the announced length. read_args_text and put_packed_members_but put the members back into
 * an argument object as arrays of numbers. split_bridge_call and parse_bridge_call keep them
 * attached to a bridge message.
 */
#include "platform/packed_bytes.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/command_bridge.hpp"

namespace korva::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// White paper with a black band and a red block: the kind of bitmap the bridge carries.
Bytes receipt_like(std::size_t width, std::size_t height) {
  // Four bytes per pixel, all 255, give an opaque white image before the bands are drawn.
  Bytes pixels(width * height * 4, 255);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(y * width + x) * 4];
      // The black band covers rows 20 to 109 and columns 40 to 397, clipped to the image. At 100
      // by 40 it fills rows 20 to 39 and columns 40 to 97. At 20 by 10 it draws nothing.
      if (y >= 20 && y < 110 && x >= 40 && x < 398) p[0] = p[1] = p[2] = 0;
      // Zeroing only green and blue leaves red at 255. The block needs at least 561 rows, so only
      // the 438 by 1200 image shows it.
      if (y >= 560 && y < 720 && x >= 20 && x < 200) p[1] = p[2] = 0;
    }
  }
  return pixels;
}

// Bytes that do not compress.
Bytes noise(std::size_t size) {
  Bytes bytes(size);
  // A fixed seed makes the sequence, and so every test result, the same on each run.
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245U + 12345U;
    // The top byte of the state is taken because the low bits of this recurrence repeat with short
    // periods.
    b = static_cast<std::uint8_t>(state >> 24U);
  }
  return bytes;
}

Bytes zlib_stream(const Bytes& bytes) {
  // compressBound gives the worst-case output size. compress then lowers size to the bytes
  // actually written, and resize trims to that.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
  out.resize(size);
  return out;
}

std::string base64(const Bytes& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

TEST(PackedBytes, UnpacksWhatTheWriterPacked) {
  // The cases cover empty input, a single byte, incompressible noise and a 438 by 1200 receipt of
  // 2,102,400 bytes.
  const Bytes cases[] = {{}, {7}, noise(1023), noise(4096), receipt_like(438, 1200)};
  for (const Bytes& bytes : cases) {
    const std::string text = "{\"width\":1}" + packed_member_text("pixels", bytes);
    const auto [json, packed] = split_packed(text);
    EXPECT_EQ(json, "{\"width\":1}");
    const auto members = read_packed_members(packed);
    ASSERT_TRUE(members) << members.error();
    ASSERT_EQ(members->size(), 1U);
    EXPECT_EQ(members->front().key, "pixels");
    EXPECT_EQ(members->front().length, bytes.size());
    const auto unpacked = unpack_bytes(members->front());
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(*unpacked, bytes) << bytes.size();
  }
  // A receipt shrinks from two million bytes to a few tens of kilobytes of text.
  EXPECT_LT(packed_member_text("pixels", receipt_like(438, 1200)).size(), 64U * 1024U);
}

TEST(PackedBytes, TextWithoutPackedMembersIsLeftAlone) {
  // Newlines and a "#" inside a string do not start a member, so each text stays whole in the JSON
  // part.
  for (const char* text : {"", "null", "{\"a\":\n1}", "{\"a\":\"#\"}\n", "[1,\n2]"}) {
    const auto [json, packed] = split_packed(text);
    EXPECT_EQ(json, text);
    EXPECT_TRUE(packed.empty()) << text;
  }
}

TEST(PackedBytes, ReadsSeveralMembersWithAnyKey) {
  const Bytes a = noise(2000);
  const Bytes b = {1, 2, 3};
  // A key with a quote and a newline, and a non-ASCII key, must both come back exactly after
  // quoting.
  const std::string packed = packed_member_text("a\"b\n", a) + packed_member_text("像素", b);
  const auto members = read_packed_members(packed);
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), 2U);
  EXPECT_EQ((*members)[0].key, "a\"b\n");
  EXPECT_EQ((*members)[1].key, "像素");
  EXPECT_EQ(*unpack_bytes((*members)[0]), a);
  EXPECT_EQ(*unpack_bytes((*members)[1]), b);
}

TEST(PackedBytes, RefusesMalformedMembers) {
  const std::string good = packed_member_text("k", Bytes{1, 2, 3});
  // Each case breaks one rule of the member line: missing parts, a bad key quote or escape,
  // doubled spaces, a leading zero or a sign on the count, a count too large, base64 split by a
  // space, or stray text after a member.
  const std::string cases[] = {
      "x",
      "\n",
      "\n#",
      "\n#\"k\"",
      "\n#\"k\" 3",
      "\n#k 3 QQ==",
      "\n#\"k 3 QQ==",
      "\n#\"k\"  3 QQ==",
      "\n#\"k\" 03 QQ==",
      "\n#\"k\" -3 QQ==",
      "\n#\"k\" 3  QQ==",
      "\n#\"k\" 3 QQ==\n",
      "\n#\"k\" 3 Q Q==",
      "\n#\"k\" 3 QQ==\r",
      "\n#\"k\" 99999999999999999999999999 QQ==",
      "\n#\"\\x\" 3 QQ==",
      good + "!",
      good + good,  // the same key twice
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(read_packed_members(text)) << text;
  }
}

TEST(PackedBytes, RefusesDataThatDoesNotUnpackToTheAnnouncedBytes) {
  const Bytes bytes = receipt_like(100, 40);
  const Bytes stream = zlib_stream(bytes);
  const std::string data = base64(stream);

  Bytes flipped = stream;
  // Damaging the middle of the deflate data gives an inflate error whose wording varies, so its
  // case only checks the "corrupt" prefix.
  flipped[flipped.size() / 2] ^= 0x55U;
  Bytes bad_check = stream;
  // The last byte belongs to the stream's checksum, so the data inflates fully and fails only the
  // final check.
  bad_check.back() ^= 1U;
  // Dropping the last six bytes cuts into the checksum and the end of the data, so the stream just
  // stops early.
  Bytes truncated(stream.begin(), stream.end() - 6);
  Bytes trailing = stream;
  trailing.push_back(0);

  struct Case {
    std::string data;
    std::size_t length;
    std::string error;  // "" for any text of a corrupt stream
  };
  const Case cases[] = {
      {"QQ=", 3, "packed bytes are not base64"},
      {"Q!==", 3, "packed bytes are not base64"},
      {"QQ==QQ==", 3, "packed bytes are not base64"},
      {data.substr(0, data.size() - 4) + "====", bytes.size(), "packed bytes are not base64"},
      {base64(flipped), bytes.size(), ""},
      {base64(bad_check), bytes.size(), "packed bytes are corrupt: incorrect data check"},
      {base64(truncated), bytes.size(), "packed bytes are incomplete"},
      {base64(trailing), bytes.size(), "packed bytes have data after their end"},
      {data, bytes.size() - 1,
       "packed bytes hold more than the announced " + std::to_string(bytes.size() - 1) + " bytes"},
      {data, bytes.size() + 1,
       "packed bytes hold " + std::to_string(bytes.size()) + " bytes, not the announced " +
           std::to_string(bytes.size() + 1)},
      // Announced sizes the text could never hold are refused before anything is allocated.
      {data, std::numeric_limits<std::size_t>::max(),
       "packed bytes are too short for the announced " +
           std::to_string(std::numeric_limits<std::size_t>::max()) + " bytes"},
      {"", 1, "packed bytes are incomplete"},
  };
  for (const Case& c : cases) {
    const auto unpacked = unpack_bytes(c.data, c.length);
    ASSERT_FALSE(unpacked) << c.data.substr(0, 20);
    if (c.error.empty()) {
      EXPECT_TRUE(unpacked.error().starts_with("packed bytes are corrupt: ")) << unpacked.error();
    } else {
      EXPECT_EQ(unpacked.error(), c.error);
    }
  }
  // The intact data with the right length unpacks, so each refusal above comes from its one
  // change.
  ASSERT_TRUE(unpack_bytes(data, bytes.size()));
}

TEST(PackedBytes, ArgumentsGetTheirMembersBackAsNumbers) {
  // The JSON "pixels" string is replaced by the packed member, and an empty packed member becomes
  // an empty array.
  const std::string text = R"({"width":1,"pixels":"kept?"})" +
                           packed_member_text("pixels", Bytes{0, 128, 255}) +
                           packed_member_text("extra", Bytes{});
  const auto args = read_args_text("print_receipt_silent", text);
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args, nlohmann::json::parse(R"({"width":1,"pixels":[0,128,255],"extra":[]})"));

  auto apart_args = nlohmann::json::parse(R"({"width":1})");
  // The member named "pixels" is returned as bytes instead of being merged. The other members,
  // here "logo", are added to apart_args.
  const auto apart = put_packed_members_but(
      "x", packed_member_text("pixels", Bytes{9, 8}) + packed_member_text("logo", Bytes{7}),
      "pixels", apart_args);
  ASSERT_TRUE(apart) << apart.error();
  ASSERT_TRUE(apart->has_value());
  EXPECT_EQ(**apart, (Bytes{9, 8}));
  EXPECT_EQ(apart_args, nlohmann::json::parse(R"({"width":1,"logo":[7]})"));

  struct Case {
    std::string text;
    const char* error;
  };
  // Base64 failures name the member key, while format failures and a non-object argument name only
  // the command.
  const Case refused[] = {
      {"{\"a\":1}\n#\"pixels\" 3 QQ=",
       "invalid args `pixels` for command `cmd`: packed bytes "
       "are not base64"},
      {"{\"a\":1}\n#\"pixels\" 3", "invalid args for command `cmd`: malformed packed member"},
      {"null" + packed_member_text("pixels", Bytes{1}),
       "invalid args for command `cmd`: packed members need an argument object"},
      {"{" + packed_member_text("pixels", Bytes{1}), "invalid args for command `cmd`: not JSON"},
  };
  for (const Case& c : refused) {
    const auto result = read_args_text("cmd", c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(PackedBytes, BridgeCallsCarryPackedMembers) {
  const Bytes pixels = receipt_like(20, 10);
  const std::string message = R"({"command":"print_receipt_silent","args":{"width":20}})" +
                              packed_member_text("pixels", pixels);

  // Split: the packed members follow the argument text, unread.
  const auto split = split_bridge_call(message);
  ASSERT_TRUE(split) << split.error();
  EXPECT_EQ(split->command, "print_receipt_silent");
  EXPECT_EQ(split->args_json, R"({"width":20})" + packed_member_text("pixels", pixels));
  EXPECT_EQ(split->message, message);

  // Any other shape of the call text keeps them too.
  const std::string spaced =
      R"({ "args": {"width": 20}, "command": "x" })" + packed_member_text("pixels", pixels);
  const auto other = split_bridge_call(spaced);
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other->args_json, R"({"width":20})" + packed_member_text("pixels", pixels));

  // Read in full: the members are arrays of numbers again.
  const auto call = parse_bridge_call(message);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->args["width"], 20);
  EXPECT_EQ(call->args["pixels"].get<Bytes>(), pixels);

  // "QUFB" is valid base64 but does not begin a zlib stream, so inflate reports a header error.
  const auto broken = parse_bridge_call(R"({"command":"x","args":{}})"
                                        "\n#\"pixels\" 3 QUFB");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            "invalid args `pixels` for command `x`: packed bytes are corrupt: "
            "incorrect header check");
}

}  // namespace
}  // namespace korva::platform
