// The product form and the words search over whatever a client sends: a body either becomes
// a product record within its rules or fails with ApiError; the search pieces of any part of
// an accepted name or barcode are always among the item's indexed pieces (so the item is
// found); search patterns escape every wildcard.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/product/product_form_input.hpp"
#include "areas/product/product_grams.hpp"
#include "core/api_error.hpp"
#include "core/body_decoding.hpp"

namespace {

namespace product = korva::server::product;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string utf8(const std::u32string& points) {
  std::string out;
  for (const char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Every piece of 1 to 5 characters of `text` is found through the item's grams.
void pieces_are_indexed(const std::string& text, const std::vector<std::int64_t>& grams) {
  const auto points = product::code_points(text);
  for (std::size_t from = 0; from < points.size(); ++from) {
    for (std::size_t length = 1; length <= 5 && from + length <= points.size(); ++length) {
      const auto piece =
          utf8(std::u32string(points.begin() + static_cast<std::ptrdiff_t>(from),
                              points.begin() + static_cast<std::ptrdiff_t>(from + length)));
      for (const auto gram : product::query_grams(piece)) {
        check(std::binary_search(grams.begin(), grams.end(), gram));
      }
    }
  }
}

// Undoing the escapes of a pattern gives back the folded words between the two %.
void pattern_round_trips(std::string_view words) {
  const auto pattern = product::like_pattern(words);
  check(pattern.size() >= 2 && pattern.front() == '%' && pattern.back() == '%');
  std::string plain;
  for (std::size_t i = 1; i + 1 < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '!') {
      check(i + 2 < pattern.size());
      c = pattern[++i];
      check(c == '!' || c == '%' || c == '_');
    } else {
      check(c != '%' && c != '_');
    }
    plain += c;
  }
  check(plain == product::fold_case(words));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const korva::server::Fields in(korva::server::decode_json_object(text));
    const auto form = product::read_product_form(in);
    check(form.type == product::kTypeProduct || form.type == product::kTypeService);
    check(!form.name.empty() && product::code_points(form.name).size() <= 30);
    check(product::code_points(form.bar_code).size() <= 30);
    check(form.price_cents >= 0 && form.member_price_cents >= 0 && form.cost_price_cents >= 0 &&
          form.original_price_cents >= 0 && form.integral >= 0);
    const auto grams = product::item_grams(form.name, form.bar_code);
    check(std::is_sorted(grams.begin(), grams.end()));
    pieces_are_indexed(form.name, grams);
    pieces_are_indexed(form.bar_code, grams);
    pattern_round_trips(form.name);
  } catch (
      const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing input is expected
  }
  // Raw bytes as search words.
  (void)product::query_grams(text);
  (void)product::text_grams(text);
  pattern_round_trips(text);
  return 0;
}
