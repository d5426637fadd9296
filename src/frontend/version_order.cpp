/*
 * Orders version texts by stripping each side's leading v's and parsing it into a SemVer of three
 * core numbers plus pre-release and build identifier lists. compare_semver ranks two parsed
 * versions field by field, while any pair where a side fails to parse falls back to byte order.
 * Parsed identifiers are views into the caller's text, so a SemVer must not outlive it.
 */
#include "frontend/version_order.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva::frontend {
namespace {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string_view> pre;
  std::vector<std::string_view> build;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A core number: decimal, no leading zero, fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying: value*10+digit stays within 64 bits exactly when value <=
    // (max-digit)/10, so 18446744073709551615 parses and the next number up fails.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::vector<std::string_view>> split_identifiers(std::string_view s,
                                                               bool numeric_no_leading_zero) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part rejects the whole list, so "1.0.0-", "1.0.0-a..b" and a trailing "+" do not
    // parse.
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (!is_ident_char(c)) return std::nullopt;
    }
    // Only pre-release lists pass true, so "1.0.0-01" is refused while "1.0.0+01" is accepted.
    if (numeric_no_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') {
      return std::nullopt;
    }
    parts.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  // The build is cut at the first "+" before the pre-release is cut at the first "-", so "-" may
  // appear inside either list: "1.0.0-a-b+c-d" has pre [a-b] and build [c-d].
  const std::size_t plus = text.find('+');
  std::string_view head = text.substr(0, plus);
  if (plus != std::string_view::npos) {
    auto build = split_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
  }
  const std::size_t dash = head.find('-');
  const std::string_view core = head.substr(0, dash);
  if (dash != std::string_view::npos) {
    auto pre = split_identifiers(head.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
  }
  const std::size_t d1 = core.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  const std::size_t d2 = core.find('.', d1 + 1);
  if (d2 == std::string_view::npos || core.find('.', d2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto major = parse_number(core.substr(0, d1));
  const auto minor = parse_number(core.substr(d1 + 1, d2 - d1 - 1));
  const auto patch = parse_number(core.substr(d2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

// Numeric texts of any length, compared by value (leading zeros ignored).
int compare_numeric(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  a = strip(a);
  b = strip(b);
  // After zeros are stripped, the longer digit string is larger; equal lengths compare lexically,
  // which matches numeric order: "007" equals "7", and "10" beats "9".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Numeric identifiers rank below alphanumeric ones; alphanumeric ones compare by bytes.
int compare_identifier(std::string_view a, std::string_view b) {
  const bool an = all_digits(a);
  const bool bn = all_digits(b);
  if (an && bn) return compare_numeric(a, b);
  if (an != bn) return an ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_lists(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const std::size_t shared = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < shared; ++i) {
    const int c = compare_identifier(a[i], b[i]);
    if (c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int compare_u64(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_semver(const SemVer& a, const SemVer& b) {
  if (int c = compare_u64(a.major, b.major)) return c;
  if (int c = compare_u64(a.minor, b.minor)) return c;
  if (int c = compare_u64(a.patch, b.patch)) return c;
  // A release ranks above the same version with a pre-release.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  // A shorter list ranks below a longer one it prefixes: alpha < alpha.1 < beta.
  if (int c = compare_lists(a.pre, b.pre)) return c;
  // Build metadata also decides order here, so 1.0.0+b is newer than 1.0.0+a; only fully equal
  // parses tie.
  return compare_lists(a.build, b.build);
}

std::string_view strip_v(std::string_view s) {
  // Every leading v goes, not just one: "vv1.2.3" parses as 1.2.3, and "vvv" leaves an empty text
  // that never parses.
  const std::size_t first = s.find_first_not_of('v');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

}  // namespace

bool is_semantic_version(std::string_view text) { return parse_semver(strip_v(text)).has_value(); }

bool is_newer(std::string_view a, std::string_view b) {
  // Equal texts are never newer. Texts that differ but parse alike, such as "v1.0.0" and "1.0.0",
  // are not newer either way.
  if (a == b) return false;
  const auto va = parse_semver(strip_v(a));
  const auto vb = parse_semver(strip_v(b));
  // Mixing a parsed and an unparsed side still uses byte order: "99" ranks above "120" because '9'
  // > '1'.
  if (va && vb) return compare_semver(*va, *vb) > 0;
  // std::string_view::compare orders bytes as unsigned char, a shorter prefix first.
  return a.compare(b) > 0;
}

}  // namespace korva::frontend
