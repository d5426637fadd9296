#pragma once
// The interface update manifest published at <update base>/frontend/latest.json.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::hotupdate {

struct FrontendManifest {
  std::string version{};
  std::string url{};
  std::string sha256{};  // empty: the package is not verified
  std::optional<std::string> min_app_version{};
  std::optional<std::string> notes{};
  std::optional<std::string> published_at{};
};

// Strict decoding: the text must be one JSON object (white space around it is fine).
// Unknown keys are ignored; a key given twice, a value of the wrong type, a missing
// `version` or `url`, or anything after the object is an error. The error text is the
// decoder's own description (callers add their prefix).
Result<FrontendManifest> decode_manifest(std::string_view text);

// The manifest as the update check answers it: members in the order version, url, sha256,
// min_app_version, notes, published_at; absent optional members written as null.
nlohmann::ordered_json manifest_json(const FrontendManifest& manifest);

}  // namespace korva::hotupdate
