#include "workbook_fixture.hpp"

#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "areas/member/import_rules.hpp"

namespace korva::server::member::testing {
namespace {

void write_sheet(lxw_worksheet* sheet, const Rows& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto column = static_cast<lxw_col_t>(c);
      if (const auto* text = std::get_if<std::string>(&rows[r][c])) {
        if (!text->empty()) worksheet_write_string(sheet, row, column, text->c_str(), nullptr);
      } else {
        worksheet_write_number(sheet, row, column, std::get<Number>(rows[r][c]).value, nullptr);
      }
    }
  }
}

}  // namespace

std::vector<Cell> import_header() {
  std::vector<Cell> header;
  header.reserve(std::size(kImportColumns));
  for (const auto column : kImportColumns) header.emplace_back(std::string(column));
  return header;
}

std::string workbook(const Rows& rows, const Rows& second_sheet) {
  std::string path = (std::filesystem::temp_directory_path() / "korva-workbook-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) throw std::runtime_error("workbook_new failed");
  write_sheet(workbook_add_worksheet(book, "会员导入"), rows);
  if (!second_sheet.empty()) write_sheet(workbook_add_worksheet(book, "其他"), second_sheet);
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::string import_file(const Rows& rows) {
  Rows all = {import_header()};
  all.insert(all.end(), rows.begin(), rows.end());
  return workbook(all);
}

}  // namespace korva::server::member::testing
