/*
 * Turns update-manifest text into a FrontendManifest under strict rules, and turns a manifest back
 * into JSON in a fixed member order. decode_manifest parses once with a callback that rejects a
 * repeated top-level key. It then checks that the result is an object and reads each field through
 * required_string or optional_string, which return a Result carrying the first error found.
 * Nothing is moved into the manifest until all six fields have been read, so a failure returns
 * only the error.
 */
#include "hotupdate/manifest.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace korva::hotupdate {
namespace {

using nlohmann::json;

// Thrown from inside the parse callback to stop the parse. It is not a json::exception, so it has
// its own handler and its message is returned as is.
struct DuplicateKey : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* type_name(const json& value) { return value.type_name(); }

// A missing key and a non-string value give different messages. For example, {"version":1} yields
// "invalid type for `version`: expected a string, found number".
Result<std::string> required_string(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return fail(std::string("missing field `") + key + "`");
  if (!it->is_string()) {
    return fail(std::string("invalid type for `") + key + "`: expected a string, found " +
                type_name(*it));
  }
  return it->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const json& object, const char* key,
                                                   bool null_allowed) {
  const auto it = object.find(key);
  if (it == object.end()) return std::optional<std::string>{};
  if (it->is_string()) return std::optional<std::string>(it->get<std::string>());
  // Null counts as absent only when null_allowed is set. sha256 passes false, so a null sha256 is
  // an error while a missing one is not.
  if (it->is_null() && null_allowed) return std::optional<std::string>{};
  return fail(std::string("invalid type for `") + key + "`: expected " +
              (null_allowed ? "a string or null" : "a string") + ", found " + type_name(*it));
}

}  // namespace

Result<FrontendManifest> decode_manifest(std::string_view text) {
  json document;
  try {
    // Top-level keys arrive at depth 1; nested objects of ignored members are not checked.
    std::set<std::string> seen;
    const json::parser_callback_t track_keys = [&seen](int depth, json::parse_event_t event,
                                                       json& parsed) {
      if (event == json::parse_event_t::key && depth == 1) {
        auto key = parsed.get<std::string>();
        // insert returns false for a key already in the set, so {"url":"a","url":"b"} fails on the
        // second url.
        if (!seen.insert(key).second) throw DuplicateKey("duplicate field `" + key + "`");
      }
      return true;
    };
    document = json::parse(text.begin(), text.end(), track_keys, /*allow_exceptions=*/true);
  } catch (const DuplicateKey& e) {
    return fail(e.what());
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  if (!document.is_object()) {
    return fail(std::string("invalid type: expected an object, found ") + type_name(document));
  }

  FrontendManifest manifest;
  auto version = required_string(document, "version");
  if (!version) return Error{version.error()};
  auto url = required_string(document, "url");
  if (!url) return Error{url.error()};
  auto sha256 = optional_string(document, "sha256", /*null_allowed=*/false);
  if (!sha256) return Error{sha256.error()};
  auto min_app_version = optional_string(document, "min_app_version", true);
  if (!min_app_version) return Error{min_app_version.error()};
  auto notes = optional_string(document, "notes", true);
  if (!notes) return Error{notes.error()};
  auto published_at = optional_string(document, "published_at", true);
  if (!published_at) return Error{published_at.error()};

  manifest.version = std::move(*version);
  manifest.url = std::move(*url);
  // An absent sha256 becomes the empty string, so manifest_json later writes "" for it, never
  // null.
  manifest.sha256 = sha256->value_or("");
  manifest.min_app_version = std::move(*min_app_version);
  manifest.notes = std::move(*notes);
  manifest.published_at = std::move(*published_at);
  return manifest;
}

nlohmann::ordered_json manifest_json(const FrontendManifest& manifest) {
  const auto or_null = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["version"] = manifest.version;
  out["url"] = manifest.url;
  out["sha256"] = manifest.sha256;
  out["min_app_version"] = or_null(manifest.min_app_version);
  out["notes"] = or_null(manifest.notes);
  out["published_at"] = or_null(manifest.published_at);
  return out;
}

}  // namespace korva::hotupdate
