#pragma once
// Test workbooks written with libxlsxwriter: rows of text and number cells, the first row
// the header unless told otherwise.
#include <string>
#include <variant>
#include <vector>

namespace korva::server::member::testing {

struct Number {
  double value;
};
using Cell = std::variant<std::string, Number>;  // "" is left blank
using Rows = std::vector<std::vector<Cell>>;

// The template's header row.
std::vector<Cell> import_header();

// The .xlsx bytes of one sheet holding `rows` (and optionally a second sheet).
std::string workbook(const Rows& rows, const Rows& second_sheet = {});

// An import file: the header, then `rows`.
std::string import_file(const Rows& rows);

}  // namespace korva::server::member::testing
