/*
 * Turns raw request text into the shapes handlers read: a JSON body into an object, a multipart
 * body into uploaded files plus plain form fields, and a query string into a key-value map. Each
 * decoder throws ApiError (kInvalid, kUnsupported or kTooLarge) with a Chinese message instead of
 * returning partial results. JSON depth is measured by a character scan before the parser runs.
 * Query keys and values pass through a percent decoder that also reads '+' as a space.
 */
#include "core/body_decoding.hpp"

#include <restinio/helpers/http_field_parsers/content-disposition.hpp>
#include <restinio/helpers/http_field_parsers/content-type.hpp>
#include <restinio/helpers/multipart_body.hpp>

#include "core/api_error.hpp"

namespace korva::server {
namespace {

// Deepest nesting of arrays and objects, counted outside strings; stops early past `limit`.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  // depth is the current nesting and deepest its maximum so far; brackets inside strings are
  // skipped, so "[[" in a value adds nothing.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        // A backslash only hides the next character, so "\"" stays inside the string while "\\"
        // followed by a quote closes it.
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Returning as soon as the limit is passed keeps the scan short on a body of many thousands
      // of opening brackets.
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character; callers check both digits before combining them.
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // A '%' needs two more characters: in "%4" at the end, i + 2 equals the size and the text is
      // refused.
      if (i + 2 >= text.size()) throw invalid("查询参数的编码有误");
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) throw invalid("查询参数的编码有误");
      // "%E4" gives 14 × 16 + 4 = 228, one byte; multi-byte characters are rebuilt from their
      // bytes in order.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

nlohmann::json decode_json_object(std::string_view body) {
  const auto first = body.find_first_not_of(" \t\r\n");
  // A body of only spaces, tabs or line breaks reads as an empty object, just like an empty body.
  if (first == std::string_view::npos) return nlohmann::json::object();
  if (nesting_depth(body, kMaxJsonDepth) > kMaxJsonDepth) {
    throw invalid("请求内容嵌套过深（最多 " + std::to_string(kMaxJsonDepth) + " 层）");
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(body.begin(), body.end());
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte is the parser's byte position, given so the client can find the fault.
    throw invalid("请求内容不是有效的 JSON（第 " + std::to_string(e.byte) + " 个字节附近有误）");
  } catch (const nlohmann::json::exception&) {  // numbers beyond the range of a double
    throw invalid("请求内容中的数字超出范围");
  }
  // Valid JSON that is an array, string or number is still refused: handlers read fields by key.
  if (!parsed.is_object()) throw invalid("请求内容应为 JSON 对象");
  return parsed;
}

void require_json_type(std::string_view content_type, std::string_view body) {
  // An empty body is let through with any type or none, and then decodes as {}.
  if (body.empty()) return;
  namespace hfp = restinio::http_field_parsers;
  const auto parsed = hfp::content_type_value_t::try_parse(content_type);
  // Only the media type is compared, without regard to case; parameters such as charset are not
  // looked at.
  if (!parsed || !restinio::impl::is_equal_caseless(parsed->media_type.type, "application") ||
      !restinio::impl::is_equal_caseless(parsed->media_type.subtype, "json")) {
    throw unsupported("请求内容应为 JSON（Content-Type: application/json）");
  }
}

std::vector<UploadedFile> decode_multipart(std::string_view content_type, std::string_view body,
                                           std::size_t max_file_bytes,
                                           std::map<std::string, std::string>* text_fields) {
  namespace hfp = restinio::http_field_parsers;
  namespace mp = restinio::multipart_body;
  const auto parsed_type = hfp::content_type_value_t::try_parse(content_type);
  if (!parsed_type ||
      !restinio::impl::is_equal_caseless(parsed_type->media_type.type, "multipart") ||
      !restinio::impl::is_equal_caseless(parsed_type->media_type.subtype, "form-data")) {
    throw invalid("上传内容应为 multipart/form-data");
  }
  const auto boundary = hfp::find_first(parsed_type->media_type.parameters, "boundary");
  // Refused when the boundary parameter is missing or restinio's boundary check reports a problem
  // with its value.
  if (!boundary || mp::check_boundary_value(*boundary)) throw invalid("上传内容缺少有效的分隔符");
  // Parts are delimited by "--" followed by the boundary, so this is the mark the splitter looks
  // for.
  const std::string mark = "--" + std::string(boundary->data(), boundary->size());
  // The close delimiter may end the body without a line break after it (the epilogue is
  // optional; some clients, Node 18's fetch among them, send it so); the splitter needs one.
  std::string closed;
  if (body.ends_with(mark + "--")) {
    closed.reserve(body.size() + 2);
    closed.append(body).append("\r\n");
    // body now views `closed`, which lives until the end of the function, longer than any use of
    // body.
    body = closed;
  }

  std::vector<UploadedFile> files;
  for (const auto part : mp::split_multipart_body(body, mark)) {
    const auto parsed_part = mp::try_parse_part(part);
    // One malformed part refuses the whole upload rather than skipping it.
    if (!parsed_part) throw invalid("上传内容的格式有误");
    const auto disposition_header = parsed_part->fields.opt_value_of("Content-Disposition");
    if (!disposition_header) continue;
    const auto disposition = hfp::content_disposition_value_t::try_parse(*disposition_header);
    // Parts without a Content-Disposition, with another disposition type or, below, without a
    // name, are skipped silently.
    if (!disposition || disposition->value != "form-data") continue;
    const auto name = hfp::find_first(disposition->parameters, "name");
    const auto filename = hfp::find_first(disposition->parameters, "filename");
    if (!name) continue;
    // Presence of the filename parameter decides: filename="" still counts as a file.
    if (!filename) {  // a plain form field
      if (text_fields != nullptr) {
        text_fields->insert_or_assign(
            std::string(name->data(), name->size()),
            std::string(parsed_part->body.data(), parsed_part->body.size()));
      }
      continue;
    }
    // Each file is checked on its own against max_file_bytes; the body as a whole is bounded by
    // the caller.
    if (parsed_part->body.size() > max_file_bytes) {
      throw too_large("上传文件过大（上限 " + std::to_string(max_file_bytes / 1024) + " KB）");
    }
    UploadedFile file;
    file.field = std::string(name->data(), name->size());
    file.filename = std::string(filename->data(), filename->size());
    file.content_type = std::string(parsed_part->fields.get_field_or("Content-Type", ""));
    file.bytes = std::string(parsed_part->body.data(), parsed_part->body.size());
    files.push_back(std::move(file));
  }
  return files;
}

std::map<std::string, std::string> decode_query(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  // An empty query gives an empty map; a trailing '&' moves `at` one past the end, which ends the
  // loop.
  while (at <= query.size() && !query.empty()) {
    const auto end = std::min(query.find('&', at), query.size());
    const auto pair = query.substr(at, end - at);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      // A pair without '=' ("flag") becomes key "flag" with an empty value.
      std::string key = percent_decode(pair.substr(0, eq));
      std::string value =
          eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
      // A repeated key keeps its last value: "a=1&a=2" gives a = "2".
      out.insert_or_assign(std::move(key), std::move(value));
    }
    at = end + 1;
  }
  return out;
}

}  // namespace korva::server
