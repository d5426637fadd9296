/*
 * Recovers every entry name of an in-memory zip archive by walking its central directory directly.
 * find_end_record locates the end record, and raw_entry_names takes the entry count and directory
 * offset from it, or from the ZIP64 record it points to. It then steps from header to header,
 * copying each name byte for byte with any NUL kept. Any failed bound or signature check yields
 * nothing rather than a partial list.
 */
#include "hotupdate/zip_names.hpp"

#include <cstdint>

namespace korva::hotupdate {
namespace {

constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfCentralDirectory = 0x06064b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kCentralHeaderSize = 46;

std::uint64_t read_le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return value;
}

// Written as `length <= size - at` so a huge length cannot overflow an addition; `at` is tested
// first so the subtraction never wraps.
bool fits(std::string_view bytes, std::uint64_t at, std::uint64_t length) {
  return at <= bytes.size() && length <= bytes.size() - at;
}

// The record is 22 fixed bytes plus a comment of up to 0xFFFF bytes, so its start lies in that
// window before the end; e.g. a 100-byte archive is scanned from 78 down to 0, latest signature
// first.
std::optional<std::size_t> find_end_record(std::string_view archive) {
  if (archive.size() < kEndRecordSize) return std::nullopt;
  const std::size_t last = archive.size() - kEndRecordSize;
  const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
  for (std::size_t at = last + 1; at-- > first;) {
    if (read_le(archive, at, 4) == kEndOfCentralDirectory) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> raw_entry_names(std::string_view archive) {
  const auto end = find_end_record(archive);
  if (!end) return std::nullopt;
  std::uint64_t entries = read_le(archive, *end + 10, 2);
  std::uint64_t offset = read_le(archive, *end + 16, 4);
  // A saturated count or offset in the classic record means the real values are in the ZIP64 end
  // record.
  if (entries == 0xFFFF || offset == 0xFFFFFFFF) {
    // ZIP64: the locator sits right before the classic end record.
    if (*end < 20 || read_le(archive, *end - 20, 4) != kZip64Locator) return std::nullopt;
    const std::uint64_t record = read_le(archive, *end - 20 + 8, 8);
    if (!fits(archive, record, 56) || read_le(archive, record, 4) != kZip64EndOfCentralDirectory) {
      return std::nullopt;
    }
    entries = read_le(archive, record + 32, 8);
    offset = read_le(archive, record + 48, 8);
  }
  // Each central header takes at least 46 bytes: a larger count cannot be genuine.
  if (entries > archive.size() / kCentralHeaderSize) return std::nullopt;

  std::vector<std::string> names;
  names.reserve(entries);
  std::uint64_t at = offset;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (!fits(archive, at, kCentralHeaderSize) || read_le(archive, at, 4) != kCentralHeader) {
      return std::nullopt;
    }
    const std::uint64_t name_length = read_le(archive, at + 28, 2);
    const std::uint64_t extra_length = read_le(archive, at + 30, 2);
    const std::uint64_t comment_length = read_le(archive, at + 32, 2);
    if (!fits(archive, at + kCentralHeaderSize, name_length)) return std::nullopt;
    names.emplace_back(archive.substr(at + kCentralHeaderSize, name_length));
    // Skipping name, extra field and comment lands on the next header; a jump past the end is
    // caught by `fits` on the next turn.
    at += kCentralHeaderSize + name_length + extra_length + comment_length;
  }
  return names;
}

}  // namespace korva::hotupdate
