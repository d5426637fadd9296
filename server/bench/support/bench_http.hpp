#pragma once
// One kept-alive HTTP connection of a benchmark to korva-server: JSON POSTs with the session's
// token, answering the envelope.
#include <curl/curl.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korva::bench {

class BenchHttp {
 public:
  explicit BenchHttp(std::string base);
  BenchHttp(const BenchHttp&) = delete;
  BenchHttp& operator=(const BenchHttp&) = delete;
  ~BenchHttp();

  // Sends `Authorization: Bearer token` with every later request.
  void authorize(const std::string& token);
  // Extra header lines of the next requests (e.g. an idempotency key), after the token.
  void set_headers(const std::string& token, const std::vector<std::string>& extra);

  // The envelope, or null when the request failed or the answer was not JSON.
  nlohmann::json post(const std::string& path, const std::string& body);

 private:
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* out);

  std::string base_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  std::string body_;
};

}  // namespace korva::bench
