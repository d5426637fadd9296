#pragma once
// A multipart/form-data body with plain fields and one `file` part, for the member tests.
#include <map>
#include <string>
#include <utility>

namespace korva::membertest {

// Answers the body and its content type.
inline std::pair<std::string, std::string> multipart_body(
    const std::string& file_name, const std::string& bytes,
    const std::map<std::string, std::string>& fields) {
  const std::string boundary = "----korva-member-test";
  std::string body;
  for (const auto& [name, value] : fields) {
    body.append("--")
        .append(boundary)
        .append("\r\nContent-Disposition: form-data; name=\"")
        .append(name)
        .append("\"\r\n\r\n")
        .append(value)
        .append("\r\n");
  }
  body.append("--")
      .append(boundary)
      .append("\r\nContent-Disposition: form-data; name=\"file\"; filename=\"")
      .append(file_name)
      .append("\"\r\nContent-Type: application/octet-stream\r\n\r\n")
      .append(bytes)
      .append("\r\n--")
      .append(boundary)
      .append("--\r\n");
  return {body, "multipart/form-data; boundary=" + boundary};
}

}  // namespace korva::membertest
