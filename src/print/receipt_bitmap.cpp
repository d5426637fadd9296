/*
 * Checks a receipt bitmap's size against its byte length, trims Unicode white space from a chosen
 * printer name, and builds the success or failure outcome of a print. The sizes are multiplied in
 * a 128-bit type, so width × 4 × height is exact. check_bitmap compares that product with the
 * buffer length, and expected_byte_count turns the same product into decimal digits for the
 * incomplete-bitmap message. Trimming removes one white space character at a time from each end,
 * whether a single ASCII byte or a multi-byte UTF-8 form.
 */
#include "print/receipt_bitmap.hpp"

#include <array>
#include <utility>

#include "print/messages.hpp"

namespace korva::print {
namespace {

// 128 bits hold any width × 4 × height: (2^32−1)² × 4 is below 2^66.
__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using)

// UTF-8 forms of the Unicode White_Space characters outside ASCII.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

// The same six bytes std::isspace accepts in the C locale, tested directly so the current locale
// plays no part.
bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the white space character that starts (front) or ends (back) the text, or 0.
std::size_t space_at_front(std::string_view text) {
  if (text.empty()) return 0;
  // An ASCII byte cannot begin a multi-byte UTF-8 form, so the one-byte answer is final.
  if (is_ascii_space(text.front())) return 1;
  for (const auto space : kWideSpaces) {
    // UTF-8 is prefix-free, so at most one entry can match and the loop order does not matter.
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t space_at_back(std::string_view text) {
  if (text.empty()) return 0;
  // A trailing byte below 0x80 cannot end a multi-byte form, so checking it first is exact.
  if (is_ascii_space(text.back())) return 1;
  for (const auto space : kWideSpaces) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

PrintOutcome succeeded() { return PrintOutcome{true, std::string(messages::kPrinted)}; }

PrintOutcome failed(std::string message) { return PrintOutcome{false, std::move(message)}; }

std::string_view trim_white_space(std::string_view text) {
  while (const auto n = space_at_front(text)) text.remove_prefix(n);
  while (const auto n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

std::optional<std::string> chosen_printer(const std::optional<std::string>& printer_name) {
  if (!printer_name) return std::nullopt;
  // The trimmed view points into *printer_name, so it is copied into a new string before it is
  // returned.
  const auto trimmed = trim_white_space(*printer_name);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string expected_byte_count(std::uint32_t width, std::uint32_t height) {
  // For 438 × 1200 the count is 2,102,400.
  Wide count = Wide{width} * 4U * Wide{height};
  std::string digits;
  // A do-while, so a zero count still gives "0". Each digit is put in front, least significant
  // first.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10U)));
    count /= 10U;
  } while (count != 0U);
  return digits;
}

Status check_bitmap(std::uint32_t width, std::uint32_t height, std::size_t byte_count) {
  // Tested first because a zero size gives an expected count of 0, which an empty buffer would
  // otherwise match.
  if (width == 0 || height == 0) return fail(std::string(messages::kEmptyBitmap));
  const Wide expected = Wide{width} * 4U * Wide{height};
  if (expected != Wide{byte_count}) {
    return fail(messages::incomplete_bitmap(expected_byte_count(width, height), byte_count));
  }
  return ok_status();
}

}  // namespace korva::print
