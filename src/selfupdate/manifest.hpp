#pragma once
// The client build manifest at <update base>/updater/latest.json:
//   {"version": "1.0.7", "notes": "…", "pub_date": "2026-12-17T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<.minisig text>"}}}
// `notes` and `pub_date` may be missing; platforms other than ours are not looked at.
#include <optional>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::selfupdate {

struct PlatformBuild {
  std::string url;
  std::string signature;
};

struct ClientRelease {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::optional<PlatformBuild> build;  // the entry for the platform asked for
};

// Decodes the manifest text and picks the entry of `platform`. Fails with a Chinese text for
// anything that is not such a manifest.
Result<ClientRelease> parse_manifest(std::string_view text, std::string_view platform);

// What the page sees of an offered update.
struct OfferedUpdate {
  std::string version;
  std::string current_version;
  std::string date;
  std::string body;
  PlatformBuild build;
};

// The update to offer: the release when it has a build for this platform and its version is
// newer than `current_version` (the shell's version ordering), else nothing.
std::optional<OfferedUpdate> decide(const ClientRelease& release, std::string_view current_version);

}  // namespace korva::selfupdate
