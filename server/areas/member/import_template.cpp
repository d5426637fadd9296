/*
 * Builds the import template workbook in a temporary file and returns the file's bytes. mkstemp
 * reserves a unique path, libxlsxwriter writes two sheets to it, and the closed file is read back
 * into memory. Each template column takes its width, text format and rule sentence from the kNotes
 * entry at the same index as its kImportColumns name. import_template_bytes keeps the result, or
 * the failure, in a function-local static, so the build runs at most once per process and a
 * failure is never retried.
 */
#include "areas/member/import_template.hpp"

#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "areas/member/import_rules.hpp"

namespace korva::server::member {
namespace {

// One entry per template column: the width passed to worksheet_set_column, whether the whole
// column gets the "@" text format so Excel keeps what is typed as text instead of turning it into
// a number, and the sentence shown on the notes sheet.
struct ColumnNote {
  double width;
  bool text;  // cells kept as typed (mobile, card number, date)
  const char* rule;
};

// Same order as kImportColumns.
constexpr std::array<ColumnNote, kImportColumns.size()> kNotes = {{
    {12, false, "必填，最多 50 个字"},
    {16, true, "必填，11 位大陆手机号，同品牌下重复会跳过"},
    {8, false, "男 / 女，可留空"},
    {18, true, "选填，重复会跳过"},
    {12, false, "选填，需与已有等级名称一致"},
    {14, true, "选填，格式 YYYY-MM-DD"},
    {10, false, "选填，数字，会记一笔手动增加流水"},
    {28, false, "选填，格式「洗车:3;打蜡:2」，项目需与门店商品名称一致，多个用分号隔开"},
    {24, false, "选填，最多 180 个字"},
}};

// Deleter for the unique_ptr, so every early return closes the workbook. The success path releases
// the pointer and calls workbook_close itself, because it needs the return code.
struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const {
    if (workbook != nullptr) workbook_close(workbook);
  }
};

korva::Result<std::string> build() {
  std::error_code error;
  const auto dir = std::filesystem::temp_directory_path(error);
  if (error) return korva::fail("生成导入模板失败：没有临时目录");
  // mkstemp replaces the trailing XXXXXX inside the string, which is why it gets path.data(). The
  // file only reserves a unique name, so its descriptor is closed at once and libxlsxwriter
  // reopens the path by name.
  std::string path = (dir / "korva-member-template-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) return korva::fail("生成导入模板失败：无法创建临时文件");
  close(fd);
  // Deletes the temporary file on every return, including failures. It is declared before the
  // workbook, so it is destroyed after the WorkbookCloser has run.
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } cleanup{path};

  const std::string tmpdir = dir.string();
  lxw_workbook_options options{};
  // With constant_memory off, libxlsxwriter keeps cells in memory and does not require each sheet
  // to be written strictly row by row. Its own scratch files go to the same temporary directory.
  options.constant_memory = LXW_FALSE;
  options.tmpdir = const_cast<char*>(tmpdir.c_str());  // libxlsxwriter only reads it
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.c_str(), &options));
  if (!workbook) return korva::fail("生成导入模板失败");

  lxw_format* header = workbook_add_format(workbook.get());
  format_set_bold(header);
  format_set_bg_color(header, 0xDDEBF7);
  format_set_border(header, LXW_BORDER_THIN);
  // "@" is Excel's Text number format, so the header cells are stored as text.
  format_set_num_format(header, "@");
  lxw_format* text = workbook_add_format(workbook.get());
  format_set_num_format(text, "@");

  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "会员导入");
  lxw_worksheet* notes = workbook_add_worksheet(workbook.get(), "填写说明");
  worksheet_write_string(notes, 0, 0, "列名", header);
  worksheet_write_string(notes, 0, 1, "填写要求", header);
  worksheet_set_column(notes, 0, 0, 18, nullptr);
  worksheet_set_column(notes, 1, 1, 70, nullptr);
  // Index i writes header cell (0, i) of the import sheet and row i+1 of the notes sheet. For
  // example, i=1 puts "手机号" at B1 of the import sheet and at A3 of the notes sheet.
  for (std::size_t i = 0; i < kImportColumns.size(); ++i) {
    const auto column = static_cast<lxw_col_t>(i);
    const std::string name(kImportColumns[i]);
    worksheet_write_string(sheet, 0, column, name.c_str(), header);
    worksheet_set_column(sheet, column, column, kNotes[i].width, kNotes[i].text ? text : nullptr);
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(notes, row, 0, name.c_str(), nullptr);
    worksheet_write_string(notes, row, 1, kNotes[i].rule, nullptr);
  }
  // 9 columns + 2 = row index 11, which leaves row index 10 blank below the last rule.
  const auto last = static_cast<lxw_row_t>(kImportColumns.size() + 2);
  worksheet_write_string(notes, last, 0, "说明", header);
  worksheet_write_string(notes, last, 1, "仅支持 .xlsx，单次最多 5000 行，请勿修改表头。", nullptr);
  worksheet_freeze_panes(sheet, 1, 0);

  // The file is complete only after the close, so it is read back only after workbook_close
  // succeeds.
  if (workbook_close(workbook.release()) != LXW_NO_ERROR) return korva::fail("生成导入模板失败");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty read-back is treated as a failed build.
  if (bytes.empty()) return korva::fail("生成导入模板失败");
  return bytes;
}

}  // namespace

// C++ initialises the static on the first call, and that initialisation is thread-safe. Concurrent
// first requests therefore share one build.
const korva::Result<std::string>& import_template_bytes() {
  static const korva::Result<std::string> bytes = build();
  return bytes;
}

}  // namespace korva::server::member
