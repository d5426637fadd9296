#pragma once
// Decoding of request bodies into the shapes handlers read. Everything here treats its
// input as hostile: malformed input becomes ApiError(kInvalid) with a clear message.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/request.hpp"

namespace korva::server {

inline constexpr std::size_t kMaxJsonDepth = 32;

// An empty body reads as {}; anything but a JSON object is refused. Nesting deeper than
// kMaxJsonDepth is refused before parsing.
nlohmann::json decode_json_object(std::string_view body);

// A JSON body must say so: Content-Type application/json (parameters such as charset
// allowed), else ApiError(kUnsupported). Other pages' forms can send text/plain or
// form types without asking the server first, but not this type, so no page a visitor
// opens can drive a JSON route from the visitor's browser. An empty body needs no type.
void require_json_type(std::string_view content_type, std::string_view body);

// multipart/form-data: every part that carries a file (a filename parameter).
// `max_file_bytes` bounds each file. Plain form fields (no filename) go to `text_fields`
// when given (the last of a repeated name wins).
std::vector<UploadedFile> decode_multipart(
    std::string_view content_type, std::string_view body, std::size_t max_file_bytes,
    std::map<std::string, std::string>* text_fields = nullptr);

// "a=1&b=%E4%B8%AD" -> {"a":"1","b":"中"}; "+" reads as a space.
std::map<std::string, std::string> decode_query(std::string_view query);

}  // namespace korva::server
