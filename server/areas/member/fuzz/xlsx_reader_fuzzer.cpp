// The member import's reading of an uploaded workbook: the zip and XML reader, then the
// header check and the column rules on every row it yields.
//
// An input whose first byte is odd is not a zip: the rest is a worksheet part and a shared
// strings part (split at the first NUL), packed here into a workbook, so the mutations reach
// the XML readers instead of failing the archive's checksums.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/member/import_rules.hpp"
#include "areas/member/xlsx_reader.hpp"

namespace {

constexpr std::string_view kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// A stored (uncompressed) zip of the parts, made in memory.
std::string pack(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (buffer == nullptr) return {};
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (archive == nullptr) {
    zip_source_free(buffer);
    return {};
  }
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  std::string bytes;
  if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
    char chunk[4096];
    zip_int64_t got = 0;
    while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(buffer);
  } else {
    zip_discard(archive);
  }
  zip_source_free(buffer);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva::server::member;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string packed;
  if (!bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 1U) != 0) {
    const auto rest = bytes.substr(1);
    const auto split = rest.find('\0');
    const auto sheet = rest.substr(0, split);
    const auto strings =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    packed = pack({{"xl/workbook.xml", kWorkbook},
                   {"xl/worksheets/sheet1.xml", sheet},
                   {"xl/sharedStrings.xml", strings}});
    bytes = packed;
  }
  const auto sheet =
      read_first_sheet(bytes, XlsxLimits{.max_rows = 200, .max_part_bytes = std::size_t{8} << 20});
  if (!sheet) return 0;
  for (const auto& row : sheet->rows) {
    (void)header_matches(row);
    (void)parse_import_row(row);
    for (const auto& cell : row.cells) {
      (void)plain_decimal(cell.text);
      (void)excel_serial_date(cell.text);
    }
  }
  return 0;
}
