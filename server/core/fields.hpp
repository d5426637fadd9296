#pragma once
// Reading the keys of a request: a JSON body or a query string, both seen as one object.
// Every accessor makes "absent" explicit (std::nullopt): a missing key, a null and, for
// numbers, an empty string all count as absent, because the interface leaves out or
// blanks keys that the user did not fill. A value of the wrong type or outside its rule
// throws ApiError(kInvalid) with a message that names the key.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korva::server {

struct TextRule {
  std::size_t max_chars = 255;  // counted in characters (UTF-8 code points)
  bool trim = true;             // cut spaces at both ends before checking
  bool multiline = false;       // allow line breaks and tabs
  std::string_view label{};     // Chinese name of the field for messages (else the key)
};

struct IntRule {
  std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::string_view label{};
};

struct MoneyRule {
  std::int64_t min_cents = 0;
  std::int64_t max_cents = 100'000'000'000;  // one billion yuan
  std::string_view label{};
};

struct ListRule {
  std::size_t max_items = 100;
  std::string_view label{};
};

class Fields {
 public:
  // `object` must be a JSON object; `path` prefixes key names in messages ("member.").
  explicit Fields(nlohmann::json object, std::string path = {});

  // Present and not null.
  [[nodiscard]] bool has(std::string_view key) const;

  [[nodiscard]] std::optional<std::string> text(std::string_view key, TextRule rule = {}) const;
  // Absent or empty after trimming is refused with "{label}不能为空".
  [[nodiscard]] std::string required_text(std::string_view key, TextRule rule = {}) const;

  // JSON integers, integral numbers and strings of digits.
  [[nodiscard]] std::optional<std::int64_t> integer(std::string_view key, IntRule rule = {}) const;
  [[nodiscard]] std::int64_t required_integer(std::string_view key, IntRule rule = {}) const;
  // Record ids: integers of at least 1.
  [[nodiscard]] std::optional<std::int64_t> id(std::string_view key,
                                               std::string_view label = {}) const;
  [[nodiscard]] std::int64_t required_id(std::string_view key, std::string_view label = {}) const;

  // 0/1, true/false, "0"/"1", "true"/"false".
  [[nodiscard]] std::optional<bool> flag(std::string_view key) const;

  // Decimal yuan (number or numeric string, at most two decimals) as exact cents.
  [[nodiscard]] std::optional<std::int64_t> money(std::string_view key, MoneyRule rule = {}) const;
  // A discount in 折 (number or numeric string, 0–10, at most two decimals) as per-mille of
  // the price: 8.5 -> 850.
  [[nodiscard]] std::optional<std::int64_t> discount(std::string_view key) const;

  [[nodiscard]] std::optional<std::vector<std::string>> text_list(std::string_view key,
                                                                  ListRule list = {},
                                                                  TextRule item = {}) const;
  [[nodiscard]] std::optional<std::vector<std::int64_t>> integer_list(std::string_view key,
                                                                      ListRule list = {},
                                                                      IntRule item = {}) const;
  // "YYYY-MM-DD" (validated calendar date).
  [[nodiscard]] std::optional<std::string> date(std::string_view key,
                                                std::string_view label = {}) const;
  // An array of two dates, first not after the second.
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> date_range(
      std::string_view key, std::string_view label = {}) const;

  // Picture addresses: an http(s) address or a path on this server ("/uploads/…"); anything
  // else (javascript:, //host/…) is refused with "{label}应为 http(s) 图片地址".
  // One address, "" when absent or empty.
  [[nodiscard]] std::string image_url(std::string_view key, std::string_view label) const;
  // A list of them ("{label}最多 N 张"); elements may be upload records carrying `url`, empty
  // ones are dropped.
  [[nodiscard]] std::vector<std::string> image_urls(std::string_view key, std::size_t max,
                                                    std::string_view label) const;

  [[nodiscard]] std::optional<Fields> object(std::string_view key) const;
  [[nodiscard]] std::optional<std::vector<Fields>> objects(std::string_view key,
                                                           ListRule list = {}) const;

  [[nodiscard]] const nlohmann::json& raw() const { return object_; }
  [[nodiscard]] std::string name_of(std::string_view key) const;

 private:
  [[nodiscard]] const nlohmann::json* find(std::string_view key) const;

  nlohmann::json object_;
  std::string path_;
};

// Helpers shared with other decoders.
bool valid_utf8(std::string_view text);
std::size_t utf8_length(std::string_view text);
std::string trim(std::string_view text);
bool valid_date(std::string_view text);  // "YYYY-MM-DD"

}  // namespace korva::server
