/*
 * Updater checks a JSON release manifest and, on request, downloads, verifies and installs the
 * offered build. check picks the manifest address, refuses disallowed schemes, fetches the
 * manifest, and hands the body to parse_manifest and decide. run repeats that check and parses the
 * built-in public key and the offered signature. It then lets install_build pull the download
 * through a ChunkWriter while the event log records Started, Progress and Finished under the
 * caller's token. The atomic busy_ flag lets only one download_and_install run at a time.
 */
#include "selfupdate/updater.hpp"

#include "app/config.hpp"
#include "hotupdate/http_client.hpp"
#include "hotupdate/update_base.hpp"
#include "selfupdate/download.hpp"
#include "selfupdate/install.hpp"
#include "selfupdate/minisign.hpp"

namespace korva::selfupdate {

Updater::Updater(const app::Environment& env, UpdaterSettings settings)
    : env_(env), settings_(std::move(settings)) {}

std::string Updater::manifest_url() const {
  // Any value of the base variable switches to the base plus /updater/latest.json, and only its
  // absence uses default_endpoint.
  if (env_.get(app::kEnvUpdateBase)) return app::update_base(env_) + "/updater/latest.json";
  return settings_.default_endpoint;
}

Result<std::optional<OfferedUpdate>> Updater::check() const {
  const std::string url = manifest_url();
  // The scheme check runs before any connection, so a plain-http address fails here unless the
  // environment allows http.
  if (auto scheme = hotupdate::check_scheme(url, env_); !scheme) return Error{scheme.error()};
  auto client = hotupdate::HttpClient::create(hotupdate::http_allowed(env_));
  if (!client) return Error{client.error()};
  const hotupdate::HttpReply reply = client->get(url);
  if (reply.request_error) return fail("请求更新清单失败：" + *reply.request_error);
  // A 404 is tested before the general success test and reported as no update offered.
  if (reply.status == 404) return std::optional<OfferedUpdate>();
  if (!reply.success_status()) return fail("更新服务器返回 HTTP " + std::to_string(reply.status));
  if (reply.body_error) return fail("读取更新清单失败：" + *reply.body_error);
  auto release = parse_manifest(reply.body, settings_.platform);
  if (!release) return Error{release.error()};
  return decide(*release, settings_.current_version);
}

Status Updater::download_and_install(const std::string& token) {
  bool expected = false;
  // compare_exchange_strong sets busy_ only if it was false. A concurrent caller sees true and
  // gets kBusy without touching the event log.
  if (!busy_.compare_exchange_strong(expected, true)) return fail(std::string(kBusy));
  events_.begin(token);
  Status result = run(token);
  events_.end(token);
  // busy_ is cleared only after end, so another run cannot begin a new log while this one is still
  // closing its own.
  busy_ = false;
  return result;
}

Status Updater::run(const std::string& token) {
  const auto key = parse_public_key(settings_.public_key);
  if (!key) return prefixed("内置公钥无效：", key.error());
  // The manifest is fetched again, so the build installed is the one the server offers now rather
  // than one from an earlier check.
  auto offered = check();
  if (!offered) return Error{offered.error()};
  if (!*offered) return fail(std::string(kUpToDate));
  const OfferedUpdate& update = **offered;
  const auto signature = parse_signature(update.build.signature);
  if (!signature) return prefixed(kSignatureFailed, signature.error());

  const bool allow_http = hotupdate::http_allowed(env_);
  // The observer's lambdas capture token and events_ by reference, so the observer is only used
  // while run is still on the stack.
  const DownloadObserver observer{
      .started =
          [&](std::optional<std::uint64_t> length) {
            nlohmann::ordered_json data = nlohmann::ordered_json::object();
            if (length) data["contentLength"] = *length;
            events_.add(token, "Started", std::move(data));
          },
      .progress =
          [&](std::size_t chunk) {
            events_.add(token, "Progress", nlohmann::ordered_json{{"chunkLength", chunk}});
          },
  };
  return install_build(settings_.installed, *key, *signature, [&](const ChunkWriter& write) {
    Status done = download(update.build.url, allow_http, observer, write);
    // Finished is logged as soon as the download succeeds, so a run can log Finished and still
    // fail if install_build then refuses the bytes.
    if (done) events_.add(token, "Finished", nlohmann::ordered_json::object());
    return done;
  });
}

}  // namespace korva::selfupdate
