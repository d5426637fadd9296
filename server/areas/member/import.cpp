/*
 * Handles a member import upload. It finds the uploaded part named file and reads the first sheet
 * under a row cap, then checks the header row. The remaining rows go to import_members, and the
 * answer gives the totals plus one row number and reason per failed row.
 */
#include "areas/member/import_rules.hpp"
#include "areas/member/member.hpp"
#include "areas/member/member_import.hpp"
#include "core/api_error.hpp"

namespace korva::server::member {

nlohmann::json import(Ctx& ctx) {
  const UploadedFile* file = nullptr;
  // If several parts are named file, the last one wins.
  for (const auto& candidate : ctx.files()) {
    if (candidate.field == "file") file = &candidate;
  }
  if (file == nullptr) throw invalid("请选择要导入的文件（字段 file）");
  if (file->bytes.empty()) throw invalid("上传的文件是空的");

  // The header row and at most kMaxImportRows rows of members.
  const auto sheet = read_first_sheet(file->bytes, XlsxLimits{.max_rows = kMaxImportRows + 1});
  if (!sheet)
    throw invalid("无法读取表格：" + sheet.error() + "。仅支持 .xlsx 文件，请下载固定模板填写");
  if (sheet->more_rows)
    throw invalid("单次最多导入 " + std::to_string(kMaxImportRows) + " 行，请分批导入");
  if (sheet->rows.empty()) throw invalid("表格是空的，请下载固定模板填写");
  if (!header_matches(sheet->rows.front()))
    throw invalid("表头与模板不一致，请下载固定模板填写，不要修改表头");

  // The header is dropped here; each remaining XlsxRow still carries the number it had in the
  // sheet.
  const std::vector<XlsxRow> rows(sheet->rows.begin() + 1, sheet->rows.end());
  const auto result = import_members(ctx.db(), ctx.dialect(), ctx.store(),
                                     ctx.caller().account_id(), rows, ctx.now());
  nlohmann::json failures = nlohmann::json::array();
  for (const auto& failure : result.failures)
    failures.push_back({{"row", failure.row}, {"reason", failure.reason}});
  return {{"total", result.total},
          {"created", result.created},
          {"skipped", result.skipped},
          {"failed", result.failed},
          {"failures", std::move(failures)}};
}

}  // namespace korva::server::member
