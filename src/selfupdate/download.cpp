/*
 * Streams one HTTP(S) response body through libcurl into a caller's ChunkWriter. The write
 * callback is the only place a transfer is cut short: it stops on a non-2xx status, on a body over
 * kMaxBuildBytes, or on a writer error, and it leaves the reason in the shared Transfer.
 * download() reports that reason ahead of libcurl's own code. A Transfer starts at most once:
 * either on the first accepted chunk or, for an empty body, after the transfer ends.
 */
#include "selfupdate/download.hpp"

#include <curl/curl.h>

#include <memory>

namespace korva::selfupdate {
namespace {

// Per-transfer state shared between download() and the write callback through CURLOPT_WRITEDATA;
// the pointers refer to download()'s arguments and live only for that call.
struct Transfer {
  CURL* curl = nullptr;
  const DownloadObserver* observer = nullptr;
  const ChunkWriter* write = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  std::string error;

  // Idempotent, so the observer's started hook fires once even though both the first chunk and the
  // end of download() call it. A missing or unknown length (-1 from libcurl) is passed on as
  // nullopt.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    std::optional<std::uint64_t> content_length;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      content_length = static_cast<std::uint64_t>(length);
    }
    if (observer->started) observer->started(content_length);
  }
};

// Returning anything other than n makes libcurl abort with a write error. That is why each failure
// path stores its own text in t.error first: download() then reports that text instead of the
// generic libcurl message.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    t.error = "服务器返回 HTTP " + std::to_string(status);
    return 0;
  }
  t.start();
  t.received += n;
  // The count includes this chunk, so the bytes that would cross the limit are never handed to the
  // writer.
  if (t.received > kMaxBuildBytes) {
    t.error = "文件过大";
    return 0;
  }
  if (auto written = (*t.write)(std::string_view(data, n)); !written) {
    t.error = written.error();
    return 0;
  }
  if (t.observer->progress) t.observer->progress(n);
  return n;
}

}  // namespace

Status download(const std::string& url, bool allow_http, const DownloadObserver& observer,
                const ChunkWriter& write) {
  const bool is_https = url.rfind("https://", 0) == 0;
  const bool is_http = url.rfind("http://", 0) == 0;
  if (!is_https && !(allow_http && is_http)) return fail("下载地址必须使用 https：" + url);

  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  if (!curl) return fail("无法创建 HTTP 客户端");
  Transfer t{.curl = curl.get(),
             .observer = &observer,
             .write = &write,
             .started = false,
             .received = 0,
             .error = {}};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // The same protocol list is applied to redirects, so a redirect cannot move an https-only
  // download to plain http.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, allow_http ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, allow_http ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "KorvaStoreAdmin");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
  // A stalled transfer (under 1 KiB/s for a minute) is given up; a slow but moving one is not.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps libcurl from using signals for timeouts, which matters because downloads run on worker
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  const CURLcode code = curl_easy_perform(h);
  // The callback's reason is checked first, because a deliberate abort also makes
  // curl_easy_perform report a write error.
  if (!t.error.empty()) return fail(t.error);
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return fail("服务器返回 HTTP " + std::to_string(status));
  t.start();  // an empty body still starts
  return ok_status();
}

}  // namespace korva::selfupdate
