#pragma once
// Reads the first worksheet of an .xlsx workbook (a zip of XML parts) from memory, with
// libzip and expat. The bytes come from the network: every part is streamed through the
// parser with a cap on its unpacked size (a small zip may unpack to gigabytes), documents
// with a DOCTYPE are refused (no entity expansion), and reading stops at a row limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::server::member {

struct XlsxCell {
  std::string text;     // as stored: shared or inline text, or the number's digits
  bool number = false;  // a numeric cell (dates are numbers too: days since 1899-12-30)
};

struct XlsxRow {
  std::int64_t number = 0;      // row number in the sheet, 1 = first
  std::vector<XlsxCell> cells;  // by column, A = 0; missing cells are empty
};

struct XlsxSheet {
  std::vector<XlsxRow> rows;  // rows holding at least one non-empty cell, in sheet order
  bool more_rows = false;     // reading stopped at max_rows while more rows followed
};

struct XlsxLimits {
  std::size_t max_rows = 10'000;
  std::size_t max_columns = 64;                         // cells further right are ignored
  std::size_t max_part_bytes = std::size_t{64} << 20;   // unpacked size of one XML part
  std::size_t max_cell_bytes = std::size_t{128} << 10;  // longer cell text is cut
  std::size_t max_shared_strings = 1'000'000;
};

// Errors are short Chinese causes ("不是有效的 .xlsx 文件", …) for the caller to prefix.
korva::Result<XlsxSheet> read_first_sheet(std::string_view bytes, const XlsxLimits& limits = {});

}  // namespace korva::server::member
