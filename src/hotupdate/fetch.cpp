/*
 * Fetches the manifest and then a package over HttpClient, each only after check_scheme accepts
 * its URL, so a refused scheme sends no request. Each failure becomes a prefixed error, checked in
 * the order request, status, body, content.
 */
#include "hotupdate/fetch.hpp"

#include "hotupdate/http_client.hpp"
#include "hotupdate/http_status.hpp"
#include "hotupdate/sha256.hpp"
#include "hotupdate/update_base.hpp"

namespace korva::hotupdate {

Result<std::optional<FrontendManifest>> fetch_manifest(const app::Environment& env) {
  const std::string url = manifest_url(env);
  if (auto allowed = check_scheme(url, env); !allowed) return Error{allowed.error()};
  auto client = HttpClient::create(http_allowed(env));
  if (!client) return prefixed("初始化网络客户端失败：", client.error());
  const HttpReply reply =
      client->get(url, nullptr, RequestLimits{.max_body_bytes = kMaxManifestBytes});
  if (reply.request_error) return prefixed("请求更新清单失败：", *reply.request_error);
  // 404 is tested before the success check, so a missing manifest means no update rather than an
  // error.
  if (reply.status == 404) return std::optional<FrontendManifest>{};
  if (!reply.success_status()) return prefixed("更新清单返回异常状态：", status_text(reply.status));
  if (reply.body_error) return prefixed("解析更新清单失败：", *reply.body_error);
  auto manifest = decode_manifest(reply.body);
  if (!manifest) return prefixed("解析更新清单失败：", manifest.error());
  return std::optional<FrontendManifest>(std::move(*manifest));
}

Result<std::string> download_package(const FrontendManifest& manifest, const app::Environment& env,
                                     const PackageLimits& limits) {
  if (auto allowed = check_scheme(manifest.url, env); !allowed) return Error{allowed.error()};
  auto client = HttpClient::create(http_allowed(env));
  if (!client) return prefixed("初始化网络客户端失败：", client.error());
  Sha256 digest;
  // An empty sha256 skips hashing entirely; chunks are hashed as they arrive, so no second pass
  // over the body is needed.
  const bool verify = !manifest.sha256.empty();
  const RequestLimits request{.max_body_bytes = limits.max_download_bytes,
                              .total_seconds = limits.download_seconds};
  HttpReply reply = client->get(
      manifest.url,
      [&](std::string_view chunk) {
        if (verify) digest.update(chunk);
      },
      request);
  if (reply.request_error) return prefixed("下载资源包失败：", *reply.request_error);
  if (!reply.success_status()) {
    return prefixed("下载资源包返回异常状态：", status_text(reply.status));
  }
  if (reply.body_error) return prefixed("读取资源包失败：", *reply.body_error);
  // The digest is compared only after the status and body checks, so a failed or capped download
  // is reported as such rather than as a hash mismatch.
  if (verify && !sha256_matches(manifest.sha256, digest.hex())) {
    return fail("资源包校验失败（sha256 不匹配），已放弃本次更新");
  }
  return std::move(reply.body);
}

}  // namespace korva::hotupdate
