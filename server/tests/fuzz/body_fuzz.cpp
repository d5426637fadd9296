// Request bodies and query strings through decoding and every key reader: any input either
// decodes or fails with ApiError, never crashes; money read back from the wire is exact.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/api_error.hpp"
#include "core/body_decoding.hpp"
#include "core/fields.hpp"
#include "core/money.hpp"
#include "core/validate.hpp"

namespace {

using korva::server::ApiError;
using korva::server::Fields;

// Only ApiError is swallowed. Any other exception escapes to the fuzzer and counts as a crash, as
// a trap does.
template <typename Read>
void quietly(Read&& read) {
  try {
    read();
  } catch (
      const ApiError&) {  // NOLINT(bugprone-empty-catch): refusing input is the expected outcome
  }
}

// Each reader runs in its own quietly call with loose and tight options, so one refusal does not
// skip the others. Nested objects and lists of objects recurse, so depth follows the input's own
// nesting.
void read_everything(const Fields& in) {
  for (const char* key : {"name", "mobile", "price", "id", "on", "day", "range", "ids", "tags",
                          "member", "products"}) {
    quietly([&] { (void)in.text(key); });
    quietly([&] { (void)in.text(key, {.max_chars = 4, .trim = false, .multiline = true}); });
    quietly([&] { (void)in.required_text(key); });
    quietly([&] { (void)in.integer(key, {.min = -5, .max = 5}); });
    quietly([&] { (void)in.id(key); });
    quietly([&] { (void)in.flag(key); });
    quietly([&] {
      // Negative amounts are allowed here. Cents written out by yuan, dumped to text and parsed
      // back by parse_yuan must give the same cents, or the run traps.
      if (const auto cents = in.money(key, {.min_cents = -1'000'000'000})) {
        if (korva::server::parse_yuan(korva::server::yuan(*cents).dump()) != cents)
          __builtin_trap();
      }
    });
    quietly([&] { (void)in.date(key); });
    quietly([&] { (void)in.date_range(key); });
    quietly([&] { (void)in.text_list(key); });
    quietly([&] { (void)in.integer_list(key); });
    quietly([&] { (void)korva::server::required_mobile(in, key); });
    quietly([&] { (void)korva::server::required_password(in, key, "密码"); });
    quietly([&] {
      if (const auto nested = in.object(key)) read_everything(*nested);
    });
    quietly([&] {
      if (const auto list = in.objects(key)) {
        for (const auto& item : *list) read_everything(item);
      }
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The same bytes are tried both as a JSON object and as a query string, whose pairs are copied
  // into an object first.
  quietly([&] { read_everything(Fields(korva::server::decode_json_object(text))); });
  quietly([&] {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : korva::server::decode_query(text)) object[key] = value;
    read_everything(Fields(object));
  });
  (void)korva::server::parse_yuan(text);
  return 0;
}
