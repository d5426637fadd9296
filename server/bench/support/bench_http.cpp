/*
 * Wraps one libcurl easy handle that every POST reuses, so the connection can stay open between
 * calls. Answer bytes collect in a member string through the static write callback. The header
 * list stays owned by the object until it is replaced or destroyed. post needs no earlier setup,
 * because it installs a token-free header list when none exists.
 */
#include "bench_http.hpp"

namespace korva::bench {

BenchHttp::BenchHttp(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &BenchHttp::write);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
  curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
}

BenchHttp::~BenchHttp() {
  curl_slist_free_all(headers_);
  curl_easy_cleanup(curl_);
}

void BenchHttp::authorize(const std::string& token) { set_headers(token, {}); }

void BenchHttp::set_headers(const std::string& token, const std::vector<std::string>& extra) {
  // The previous list is freed before a new one is built, so repeated calls do not pile up lists.
  // Content-Type comes first, then the token, then the extra lines.
  curl_slist_free_all(headers_);
  headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
  if (!token.empty()) {
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + token).c_str());
  }
  for (const auto& line : extra) headers_ = curl_slist_append(headers_, line.c_str());
}

nlohmann::json BenchHttp::post(const std::string& path, const std::string& body) {
  if (headers_ == nullptr) authorize("");
  body_.clear();
  const std::string url = base_ + path;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  // A transport failure yields JSON null. Parsing with exceptions off turns a non-JSON body into a
  // discarded value, which is not an object either, so callers test is_object.
  if (curl_easy_perform(curl_) != CURLE_OK) return nullptr;
  return nlohmann::json::parse(body_, nullptr, false);
}

std::size_t BenchHttp::write(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace korva::bench
