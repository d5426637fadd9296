#pragma once
// What the HTTP adapter hands to the dispatcher and gets back. No socket, no HTTP library.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korva::server {

enum class Method { kGet, kPost, kOther };

struct Request {
  Method method = Method::kGet;
  std::string path;                          // without the query string
  std::map<std::string, std::string> query;  // decoded query parameters
  std::string content_type;                  // Content-Type header, as sent
  std::string body;
  std::string bearer;           // token of "Authorization: Bearer …", else empty
  std::string client_address;   // peer IP address, for rate limits
  std::string host;             // Host header, for absolute URLs of uploads
  std::string idempotency_key;  // Idempotency-Key header (deal submissions), else empty
};

struct Response {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct UploadedFile {
  std::string field;         // form field name
  std::string filename;      // as sent by the client; never used as a path
  std::string content_type;  // as sent by the client; never trusted
  std::string bytes;
};

}  // namespace korva::server
