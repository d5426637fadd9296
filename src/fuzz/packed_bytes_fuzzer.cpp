// Packed byte members of bridge calls on arbitrary bytes: reading the members and unpacking
// them never fails other than with a text, never yields another number of bytes than
// announced, and whatever unpacks packs and unpacks again to the same bytes. The input is
// tried as a packed section, as a call's argument text, and as the data of one member (its
// first byte choosing the announced length).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/packed_bytes.hpp"

namespace {

using namespace korva::platform;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_unpacked(std::string_view key, std::size_t length,
                    const korva::Result<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) {
    require(!bytes.error().empty());
    return;
  }
  require(bytes->size() == length);
  const std::string again = packed_member_text(key, *bytes);
  const auto members = read_packed_members(again);
  require(members && members->size() == 1 && members->front().key == key);
  const auto repeated = unpack_bytes(members->front());
  require(repeated && *repeated == *bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto members = read_packed_members(input)) {
    for (const PackedMember& member : *members) {
      check_unpacked(member.key, member.length, unpack_bytes(member));
    }
  }

  const auto [json, packed] = split_packed(input);
  require(json.size() + packed.size() == input.size());
  require(packed.empty() || packed.starts_with(kPackedMark));
  if (const auto args = read_args_text("cmd", input); !args) {
    require(args.error().find("`cmd`") != std::string::npos);
  }

  if (size > 0) {
    const std::size_t length = data[0] * std::size_t{257};
    check_unpacked("k", length, unpack_bytes(input.substr(1), length));
  }
  return 0;
}
