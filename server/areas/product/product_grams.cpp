/*
 * Turns names, barcodes and search words into integer grams for the catalogue's words search. Text
 * is folded (ASCII letters only) and decoded to code points, with bad bytes as U+FFFD. It is then
 * cut into every run of one, two and three points, packed 21 bits per point. Stored grams are
 * sorted and without repeats; a query uses the whole words up to three points, or else their
 * trigrams. search_key and like_pattern feed the plain LIKE check.
 */
#include "areas/product/product_grams.hpp"

#include <algorithm>

namespace korva::server::product {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::int64_t bigram(char32_t a, char32_t b) {
  // Example: 'a' and 'b' (0x61, 0x62) give (0x61 << 21) | 0x62 = 0xC200062.
  return (static_cast<std::int64_t>(a) << 21) | static_cast<std::int64_t>(b);
}

std::int64_t trigram(char32_t a, char32_t b, char32_t c) {
  return (static_cast<std::int64_t>(a) << 42) | (static_cast<std::int64_t>(b) << 21) |
         static_cast<std::int64_t>(c);
}

// At each position it adds the point, then the pair and the triple starting there when the text
// reaches that far: "abc" gives a, ab, abc, b, bc, c.
void append_grams(const std::vector<char32_t>& points, std::vector<std::int64_t>& out) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    out.push_back(static_cast<std::int64_t>(points[i]));
    if (i + 1 < points.size()) out.push_back(bigram(points[i], points[i + 1]));
    if (i + 2 < points.size()) out.push_back(trigram(points[i], points[i + 1], points[i + 2]));
  }
}

void sort_unique(std::vector<std::int64_t>& grams) {
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so they never fall in A–Z and
    // pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    // Leads 0xC0, 0xC1, those above 0xF4 and lone continuation bytes leave length 0 and so count
    // as invalid.
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
      least = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) {
        valid = false;
      } else {
        point = (point << 6) | (next & 0x3Fu);
      }
    }
    // Overlong forms (below `least`), points past U+10FFFF and surrogates are rejected; E0 80 80,
    // for one, decodes to 0, below 0x800.
    if (valid && (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)))
      valid = false;
    // A NUL byte also becomes U+FFFD, so no gram is ever 0.
    if (point == 0) valid = false;
    if (valid) {
      out.push_back(point);
      i += length;
    } else {
      // Only the lead byte is skipped and the next byte is tried as a fresh start, so a cut-off
      // sequence yields one U+FFFD per byte.
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

std::vector<std::int64_t> text_grams(std::string_view text) {
  std::vector<std::int64_t> grams;
  append_grams(code_points(fold_case(text)), grams);
  sort_unique(grams);
  return grams;
}

std::vector<std::int64_t> item_grams(std::string_view name, std::string_view bar_code) {
  std::vector<std::int64_t> grams;
  append_grams(code_points(fold_case(name)), grams);
  // Name and barcode are cut separately, so no gram spans the end of the name and the start of the
  // barcode.
  append_grams(code_points(fold_case(bar_code)), grams);
  sort_unique(grams);
  return grams;
}

std::vector<std::int64_t> query_grams(std::string_view words) {
  const auto points = code_points(fold_case(words));
  std::vector<std::int64_t> out;
  // One or two points give their single gram, three give one trigram through the loop, more give
  // each distinct trigram, and empty words give none.
  if (points.size() == 1) out.push_back(static_cast<std::int64_t>(points[0]));
  if (points.size() == 2) out.push_back(bigram(points[0], points[1]));
  for (std::size_t i = 0; i + 2 < points.size(); ++i) {
    const auto gram = trigram(points[i], points[i + 1], points[i + 2]);
    if (std::find(out.begin(), out.end(), gram) == out.end()) out.push_back(gram);
  }
  return out;
}

bool exact_gram(std::string_view words) {
  // Counts unfolded points; folding changes ASCII letters byte for byte, so the count matches what
  // query_grams sees.
  const auto length = code_points(words).size();
  return length >= 1 && length <= 3;
}

std::string search_key(std::string_view name, std::string_view bar_code) {
  return fold_case(name) + "\n" + fold_case(bar_code);
}

std::string like_pattern(std::string_view words) {
  std::string out = "%";
  for (const char c : fold_case(words)) {
    // '!' is the escape character, so "50%" becomes "%50!%%".
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  out += '%';
  return out;
}

}  // namespace korva::server::product
