/*
 * Wraps one reusable libcurl easy handle for update GETs. create runs the process-wide libcurl
 * init once and fixes the handle's options. get points the handle at a stack Transfer, which
 * on_header and on_body update as libcurl delivers each response of the redirect chain. on_header
 * decides which header block is final and may refuse an announced oversized body. on_body keeps
 * only 2xx content, enforces the cap and feeds the observer, and get then sorts the outcome into
 * request_error, status, body_error and body.
 */
#include "hotupdate/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <mutex>
#include <optional>

namespace korva::hotupdate {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kMaxRedirects = 10;
// Content-Length is only a hint for the first allocation; a larger body still grows.
constexpr curl_off_t kMaxReserve = curl_off_t{256} << 20;

// Runs curl_global_init at most once per process, even with concurrent callers, and hands every
// later caller that first call's result.
CURLcode global_init() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code;
}

// Per-request state shared with the libcurl callbacks.
struct Transfer {
  CURL* curl = nullptr;
  const HttpClient::ChunkObserver* observer = nullptr;
  HttpReply* reply = nullptr;
  std::uint64_t max_body = 0;              // 0: no cap
  bool location_seen = false;              // in the response whose headers are being read
  std::optional<std::uint64_t> announced;  // Content-Length of that response
  bool final_headers = false;              // headers of a response that will not be redirected
  long final_status = 0;
  // Set by the first kept body chunk, so the reservation from Content-Length happens once per
  // request.
  bool reserved = false;
  std::optional<std::string> limit_error;  // why the transfer was cut short by the cap
};

// Case-insensitive match of a header name followed directly by a colon: "Content-Length: 42\r\n"
// matches "content-length", while "Content-Lengthy: 1" fails because the character after the name
// is not ':'.
bool is_header(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// The value of a Content-Length line; a number too large for 64 bits reads as the largest
// one. Nothing when the value is not a plain decimal number (libcurl then refuses it itself).
std::optional<std::uint64_t> content_length(std::string_view line) {
  // Everything after the first colon; this is called only after is_header matched, so a colon is
  // there.
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  // Trailing CR, LF and spaces go, so "Content-Length: 42\r\n" leaves "42".
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())) != 0) {
    value.remove_suffix(1);
  }
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // A character left unparsed rejects the value: "12abc" gives nothing rather than 12.
  if (end != value.data() + value.size()) {
    if (error != std::errc::result_out_of_range) return std::nullopt;
    number = std::numeric_limits<std::uint64_t>::max();
  }
  return number;
}

std::string over_cap_text(std::uint64_t cap) {
  return "the response body exceeds the limit of " + std::to_string(cap) + " bytes";
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each status line starts a new response (a redirect hop or an interim 1xx), so the flags from
  // the previous one are dropped.
  if (line.starts_with("HTTP/")) {
    t.location_seen = false;
    t.announced.reset();
  } else if (is_header(line, "location")) {
    t.location_seen = true;
  } else if (is_header(line, "content-length")) {
    // With repeated Content-Length lines the largest wins, so the cap check uses the most
    // pessimistic value.
    if (const auto length = content_length(line))
      t.announced = std::max(*length, t.announced.value_or(0));
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    // 1xx blocks and 3xx blocks carrying Location are followed by another block (FOLLOWLOCATION is
    // on), so only other blocks count as final.
    const bool interim = code < 200;
    const bool redirected = code >= 300 && code <= 399 && t.location_seen;
    if (!interim && !redirected) {
      t.final_headers = true;
      t.final_status = code;
      // A body announced larger than the cap is refused before any of it is read.
      if (code >= 200 && code <= 299 && t.max_body != 0 && t.announced &&
          *t.announced > t.max_body) {
        t.limit_error = "the response announces " + std::to_string(*t.announced) +
                        " bytes, more than the limit of " + std::to_string(t.max_body) + " bytes";
        // Returning fewer bytes than given makes libcurl abort the transfer; get then reports
        // limit_error instead of libcurl's own error text.
        return 0;
      }
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // final_status is known once the final headers are in; before that the current response code is
  // asked for directly.
  long code = t.final_status;
  if (code == 0) curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) return bytes;  // an error page: not kept
  // Written as a subtraction so nothing overflows, since body.size() never exceeds max_body here.
  // With a cap of 100, 90 bytes kept and a 20-byte chunk, 20 > 10 aborts.
  if (t.max_body != 0 && bytes > t.max_body - t.reply->body.size()) {
    t.limit_error = over_cap_text(t.max_body);
    return 0;  // aborts the transfer
  }
  // Reserves once, from Content-Length capped at kMaxReserve and at max_body: an announced 5 MiB
  // with a 1 MiB cap reserves 1 MiB.
  if (!t.reserved) {
    t.reserved = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      curl_off_t reserve = std::min(length, kMaxReserve);
      if (t.max_body != 0 && t.max_body < static_cast<std::uint64_t>(reserve)) {
        reserve = static_cast<curl_off_t>(t.max_body);
      }
      t.reply->body.reserve(static_cast<size_t>(reserve));
    }
  }
  const std::string_view chunk(data, bytes);
  t.reply->body.append(chunk);
  // The observer sees only chunks already appended, never one refused by the cap.
  if (t.observer != nullptr && *t.observer) (*t.observer)(chunk);
  return bytes;
}

// libcurl's generic text for the code, plus the error buffer's detail when it has any, with the
// detail's trailing line breaks dropped.
std::string error_text(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail != nullptr && *detail != '\0') {
    std::string_view extra(detail);
    while (!extra.empty() && (extra.back() == '\n' || extra.back() == '\r')) {
      extra.remove_suffix(1);
    }
    text += ": ";
    text += extra;
  }
  return text;
}

}  // namespace

// Owns the easy handle; its destructor also frees a handle whose setup failed in create.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(bool allow_http) {
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    return fail(curl_easy_strerror(code));
  }
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return fail("curl_easy_init failed");
  CURL* curl = handle->curl;
  // Every option's result is collected first and checked below, so any refused option fails create
  // with libcurl's text.
  const CURLcode setup[] = {
      curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds),
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L),
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"),
      // A redirect must not leave TLS unless plain http is allowed for the update base.
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allow_http ? "http,https" : "https"),
  };
  for (const CURLcode code : setup) {
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  }
  return HttpClient(std::move(handle));
}

HttpReply HttpClient::get(const std::string& url, const ChunkObserver& observer,
                          const RequestLimits& limits) {
  HttpReply reply;
  // The same handle serves every call, so all per-request options are set again each time; the
  // timeout set here overrides the one from create.
  CURL* curl = handle_->curl;
  Transfer transfer;
  transfer.curl = curl;
  transfer.observer = &observer;
  transfer.reply = &reply;
  transfer.max_body = limits.max_body_bytes;
  // Filled by libcurl with detail on failure; zeroed so that an untouched buffer reads as no
  // detail.
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.total_seconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  // The buffer lives on this stack frame, so the handle must stop pointing at it before get
  // returns.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  // A failure before any final header block leaves no status to report, only request_error, which
  // prefers the cap's own message.
  if (code != CURLE_OK && !transfer.final_headers) {
    reply.request_error = transfer.limit_error.value_or(error_text(code, detail));
    reply.body.clear();
    return reply;
  }
  reply.status = transfer.final_status;
  // When the final headers never passed through on_header's blank-line branch, the handle's last
  // response code is used.
  if (reply.status == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  if (code != CURLE_OK) reply.body_error = transfer.limit_error.value_or(error_text(code, detail));
  // A body cut short by the cap is dropped even under a 2xx status; a 2xx body cut short for
  // another reason is kept, with body_error set.
  if (!reply.success_status() || transfer.limit_error) reply.body = std::string();
  return reply;
}

}  // namespace korva::hotupdate
