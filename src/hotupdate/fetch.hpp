#pragma once
// Fetching the update manifest and the package from the update server.
#include <optional>
#include <string>
#include <string_view>

#include "app/env.hpp"
#include "hotupdate/limits.hpp"
#include "hotupdate/manifest.hpp"
#include "korva/result.hpp"

namespace korva::hotupdate {

// The manifest at <update base>/frontend/latest.json; nothing when the server answers 404
// (no package offered). Errors carry the check's messages ("请求更新清单失败：…" and so on);
// an answer larger than kMaxManifestBytes fails as "解析更新清单失败：…".
Result<std::optional<FrontendManifest>> fetch_manifest(const app::Environment& env);

// Downloads the manifest's package into memory and checks its SHA-256 (unless the manifest
// gives none); the digest is computed while the bytes arrive. Errors carry the download's
// messages ("下载资源包失败：…", "资源包校验失败（sha256 不匹配），已放弃本次更新", …).
// A package larger than the download cap, or still arriving at the time limit, fails with
// "读取资源包失败：…"; nothing of it is kept.
Result<std::string> download_package(const FrontendManifest& manifest, const app::Environment& env,
                                     const PackageLimits& limits = {});

}  // namespace korva::hotupdate
