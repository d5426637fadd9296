/*
 * Decodes the update manifest with nlohmann::json in non-throwing mode, so any text yields either
 * a release or a Chinese error message. The top-level version is required and must not be empty. A
 * platform missing from "platforms" is not an error: the release simply has no build. decide()
 * then offers nothing for such a release, and nothing for a version that is not newer.
 */
#include "selfupdate/manifest.hpp"

#include <nlohmann/json.hpp>

#include "frontend/version_order.hpp"

namespace korva::selfupdate {
namespace {

using nlohmann::json;

// A missing key and an explicit null are treated alike: an error when required, otherwise an empty
// string. Any other non-string value is always an error.
Result<std::string> text_member(const json& object, const char* key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return fail(std::string("更新清单缺少 ") + key);
    return std::string();
  }
  if (!it->is_string()) return fail(std::string("更新清单的 ") + key + " 不是文本");
  return it->get<std::string>();
}

}  // namespace

Result<ClientRelease> parse_manifest(std::string_view text, std::string_view platform) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("更新清单不是有效的 JSON");
  if (!doc.is_object()) return fail("更新清单不是 JSON 对象");

  ClientRelease release;
  auto version = text_member(doc, "version", true);
  if (!version) return Error{version.error()};
  if (version->empty()) return fail("更新清单的 version 为空");
  release.version = std::move(*version);
  auto notes = text_member(doc, "notes", false);
  if (!notes) return Error{notes.error()};
  release.notes = std::move(*notes);
  auto date = text_member(doc, "pub_date", false);
  if (!date) return Error{date.error()};
  release.pub_date = std::move(*date);

  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return fail("更新清单缺少 platforms");
  const auto entry = platforms->find(std::string(platform));
  // Missing only our platform returns the top-level fields with build left empty.
  if (entry == platforms->end()) return release;
  if (!entry->is_object()) return fail("更新清单的平台条目不是对象");
  auto url = text_member(*entry, "url", true);
  if (!url) return Error{url.error()};
  auto signature = text_member(*entry, "signature", true);
  if (!signature) return Error{signature.error()};
  // Emptiness is checked only after both members are known to be strings, so a missing member
  // reports "缺少" first.
  if (url->empty()) return fail("更新清单的 url 为空");
  if (signature->empty()) return fail("更新清单的 signature 为空");
  release.build = PlatformBuild{.url = std::move(*url), .signature = std::move(*signature)};
  return release;
}

std::optional<OfferedUpdate> decide(const ClientRelease& release,
                                    std::string_view current_version) {
  if (!release.build) return std::nullopt;
  // Equal versions are not offered; ordering follows frontend::is_newer.
  if (!frontend::is_newer(release.version, current_version)) return std::nullopt;
  return OfferedUpdate{
      .version = release.version,
      .current_version = std::string(current_version),
      .date = release.pub_date,
      .body = release.notes,
      .build = *release.build,
  };
}

}  // namespace korva::selfupdate
