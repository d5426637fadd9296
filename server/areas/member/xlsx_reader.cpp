#include "areas/member/xlsx_reader.hpp"

#include <expat.h>
#include <zip.h>

#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <optional>

namespace korva::server::member {
namespace {

constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

std::string_view local_name(const XML_Char* name) {
  std::string_view full(name);
  const auto colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

const XML_Char* attribute(const XML_Char** attributes, std::string_view wanted) {
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    if (local_name(attributes[i]) == wanted) return attributes[i + 1];
  }
  return nullptr;
}

// One XML part's events. A handler sets `error` to refuse the document, `stop` to end
// reading early without an error.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XML_Char** attributes) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view /*text*/) {}

  bool stop = false;
  std::string error;
};

struct ParseState {
  XmlHandler* handler;
  XML_Parser parser;
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  state->handler->start(local_name(name), attributes);
  if (state->handler->stop || !state->handler->error.empty())
    XML_StopParser(state->parser, XML_FALSE);
}

void on_end(void* data, const XML_Char* name) {
  auto* state = static_cast<ParseState*>(data);
  state->handler->end(local_name(name));
  if (state->handler->stop || !state->handler->error.empty())
    XML_StopParser(state->parser, XML_FALSE);
}

void on_text(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  state->handler->text(std::string_view(text, static_cast<std::size_t>(length)));
}

void on_doctype(void* data, const XML_Char* /*name*/, const XML_Char* /*sysid*/,
                const XML_Char* /*pubid*/, int /*has_internal_subset*/) {
  auto* state = static_cast<ParseState*>(data);
  state->handler->error = "表格内容有误（不支持 DOCTYPE）";
  XML_StopParser(state->parser, XML_FALSE);
}

std::optional<zip_int64_t> locate(zip_t* archive, const std::string& name) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  return index;
}

// Streams one part of the archive through expat into `handler`.
korva::Status parse_part(zip_t* archive, zip_int64_t index, XmlHandler& handler,
                         const XlsxLimits& limits) {
  std::unique_ptr<zip_file_t, ZipFileCloser> file(
      zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return korva::fail("不是有效的 .xlsx 文件（无法读取压缩内容）");
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return korva::fail("内存不足");
  ParseState state{&handler, parser.get()};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);

  std::array<char, kReadChunk> buffer{};
  std::size_t total = 0;
  bool last = false;
  while (!last) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) return korva::fail("不是有效的 .xlsx 文件（压缩内容损坏）");
    total += static_cast<std::size_t>(got);
    if (total > limits.max_part_bytes) return korva::fail("表格内容过大");
    last = got == 0;
    if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(got),
                  last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      if (!handler.error.empty()) return korva::fail(handler.error);
      if (handler.stop) return korva::ok_status();
      return korva::fail("表格内容有误（XML 第 " +
                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + " 行：" +
                         XML_ErrorString(XML_GetErrorCode(parser.get())) + "）");
    }
  }
  if (!handler.error.empty()) return korva::fail(handler.error);
  return korva::ok_status();
}

// xl/workbook.xml: the relationship id of the first sheet.
class WorkbookHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XML_Char** attributes) override {
    if (name != "sheet" || first_sheet_rel) return;
    if (const auto* id = attribute(attributes, "id")) first_sheet_rel = id;
    stop = true;
  }
  void end(std::string_view /*name*/) override {}
  std::optional<std::string> first_sheet_rel;
};

// xl/_rels/workbook.xml.rels: targets by id, and the shared strings part.
class RelsHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XML_Char** attributes) override {
    if (name != "Relationship") return;
    const auto* id = attribute(attributes, "Id");
    const auto* target = attribute(attributes, "Target");
    const auto* type = attribute(attributes, "Type");
    if (id == nullptr || target == nullptr) return;
    targets[id] = target;
    if (type != nullptr && std::string_view(type).ends_with("/sharedStrings"))
      shared_strings = target;
  }
  void end(std::string_view /*name*/) override {}
  std::map<std::string, std::string> targets;
  std::optional<std::string> shared_strings;
};

// Text of <t> elements, leaving out phonetic runs (<rPh>), cut at `max_bytes`.
class TextCollector {
 public:
  void start(std::string_view name) {
    if (name == "rPh") ++phonetic_;
    if (name == "t") in_text_ = true;
  }
  void end(std::string_view name) {
    if (name == "rPh" && phonetic_ > 0) --phonetic_;
    if (name == "t") in_text_ = false;
  }
  void text(std::string_view text, std::string& into, std::size_t max_bytes) const {
    if (!in_text_ || phonetic_ > 0 || into.size() >= max_bytes) return;
    into.append(text.substr(0, max_bytes - into.size()));
  }
  void reset() {
    phonetic_ = 0;
    in_text_ = false;
  }

 private:
  int phonetic_ = 0;
  bool in_text_ = false;
};

class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(const XlsxLimits& limits) : limits_(limits) {}
  void start(std::string_view name, const XML_Char** /*attributes*/) override {
    if (name == "si") {
      in_item_ = true;
      current_.clear();
      text_.reset();
      return;
    }
    if (in_item_) text_.start(name);
  }
  void end(std::string_view name) override {
    if (name == "si" && in_item_) {
      in_item_ = false;
      if (strings.size() >= limits_.max_shared_strings) {
        error = "表格内容过大（文字条目过多）";
        return;
      }
      strings.push_back(std::move(current_));
      current_.clear();
      return;
    }
    if (in_item_) text_.end(name);
  }
  void text(std::string_view text) override {
    if (in_item_) text_.text(text, current_, limits_.max_cell_bytes);
  }
  std::vector<std::string> strings;

 private:
  const XlsxLimits& limits_;
  bool in_item_ = false;
  std::string current_;
  TextCollector text_;
};

// "B12" -> column 1; nullopt when the reference has no letters or too many.
std::optional<std::size_t> column_of(std::string_view reference) {
  std::size_t column = 0;
  std::size_t letters = 0;
  for (const char c : reference) {
    if (c >= 'A' && c <= 'Z') {
      column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    } else if (c >= 'a' && c <= 'z') {
      column = column * 26 + static_cast<std::size_t>(c - 'a' + 1);
    } else {
      break;
    }
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const XlsxLimits& limits, const std::vector<std::string>& shared)
      : limits_(limits), shared_(shared) {}

  void start(std::string_view name, const XML_Char** attributes) override {
    if (name == "row") {
      const auto* r = attribute(attributes, "r");
      const auto number = r != nullptr ? parse_int(r) : std::nullopt;
      row_ = XlsxRow{number && *number > 0 ? *number : last_row_ + 1, {}};
      last_row_ = row_.number;
      next_column_ = 0;
      in_row_ = true;
    } else if (name == "c" && in_row_) {
      const auto* r = attribute(attributes, "r");
      const auto column = r != nullptr ? column_of(r) : std::nullopt;
      column_ = column.value_or(next_column_);
      next_column_ = column_ + 1;
      const auto* t = attribute(attributes, "t");
      type_ = t != nullptr ? t : "n";
      value_.clear();
      text_.reset();
      in_cell_ = true;
    } else if (in_cell_ && name == "v") {
      in_value_ = true;
    } else if (in_cell_) {
      text_.start(name);
    }
  }

  void end(std::string_view name) override {
    if (name == "v") {
      in_value_ = false;
    } else if (name == "c" && in_cell_) {
      in_cell_ = false;
      finish_cell();
    } else if (name == "row" && in_row_) {
      in_row_ = false;
      finish_row();
    } else if (in_cell_) {
      text_.end(name);
    }
  }

  void text(std::string_view text) override {
    if (!in_cell_) return;
    if (in_value_) {
      if (value_.size() < limits_.max_cell_bytes)
        value_.append(text.substr(0, limits_.max_cell_bytes - value_.size()));
    } else if (type_ == "inlineStr") {
      text_.text(text, value_, limits_.max_cell_bytes);
    }
  }

  XlsxSheet sheet;

 private:
  void finish_cell() {
    XlsxCell cell;
    if (type_ == "s") {
      const auto index = parse_int(value_);
      if (!index || *index < 0 || static_cast<std::size_t>(*index) >= shared_.size()) {
        error = "表格内容有误（第 " + std::to_string(row_.number) + " 行引用了不存在的文字）";
        return;
      }
      cell.text = shared_[static_cast<std::size_t>(*index)];
    } else if (type_ == "b") {
      cell.text = value_ == "1" ? "TRUE" : "FALSE";
    } else if (type_ == "inlineStr" || type_ == "str" || type_ == "e" || type_ == "d") {
      cell.text = value_;
    } else {
      cell.text = value_;
      cell.number = !value_.empty();
    }
    if (column_ >= limits_.max_columns || cell.text.empty()) return;
    if (row_.cells.size() <= column_) row_.cells.resize(column_ + 1);
    row_.cells[column_] = std::move(cell);
  }

  void finish_row() {
    if (row_.cells.empty()) return;
    if (sheet.rows.size() >= limits_.max_rows) {
      sheet.more_rows = true;
      stop = true;
      return;
    }
    sheet.rows.push_back(std::move(row_));
    row_ = {};
  }

  const XlsxLimits& limits_;
  const std::vector<std::string>& shared_;
  XlsxRow row_;
  std::int64_t last_row_ = 0;
  bool in_row_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  std::size_t column_ = 0;
  std::size_t next_column_ = 0;
  std::string type_;
  std::string value_;
  TextCollector text_;
};

// A relationship target of xl/workbook.xml as an archive entry name.
std::string part_name(std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

}  // namespace

korva::Result<XlsxSheet> read_first_sheet(std::string_view bytes, const XlsxLimits& limits) {
  if (bytes.size() < 4 || bytes.substr(0, 2) != "PK") return korva::fail("不是有效的 .xlsx 文件");
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zip_error);
  if (source == nullptr) {
    zip_error_fini(&zip_error);
    return korva::fail("内存不足");
  }
  ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY, &zip_error));
  zip_error_fini(&zip_error);
  if (!archive) {
    zip_source_free(source);
    return korva::fail("不是有效的 .xlsx 文件");
  }

  const auto workbook_index = locate(archive.get(), "xl/workbook.xml");
  if (!workbook_index) return korva::fail("不是有效的 .xlsx 文件（缺少工作簿）");
  WorkbookHandler workbook;
  if (auto status = parse_part(archive.get(), *workbook_index, workbook, limits); !status) {
    return korva::fail(status.error());
  }

  RelsHandler rels;
  if (const auto rels_index = locate(archive.get(), "xl/_rels/workbook.xml.rels")) {
    if (auto status = parse_part(archive.get(), *rels_index, rels, limits); !status)
      return korva::fail(status.error());
  }
  std::string sheet_name = "xl/worksheets/sheet1.xml";
  if (workbook.first_sheet_rel) {
    const auto it = rels.targets.find(*workbook.first_sheet_rel);
    if (it != rels.targets.end()) sheet_name = part_name(it->second);
  }
  const auto sheet_index = locate(archive.get(), sheet_name);
  if (!sheet_index) return korva::fail("不是有效的 .xlsx 文件（缺少工作表）");

  SharedStringsHandler shared(limits);
  const std::string shared_name =
      rels.shared_strings ? part_name(*rels.shared_strings) : "xl/sharedStrings.xml";
  if (const auto shared_index = locate(archive.get(), shared_name)) {
    if (auto status = parse_part(archive.get(), *shared_index, shared, limits); !status) {
      return korva::fail(status.error());
    }
  }

  SheetHandler sheet(limits, shared.strings);
  if (auto status = parse_part(archive.get(), *sheet_index, sheet, limits); !status)
    return korva::fail(status.error());
  return std::move(sheet.sheet);
}

}  // namespace korva::server::member
