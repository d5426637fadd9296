/*
 * Sends the cached template bytes as an attachment download, and raises an internal error that
 * carries the build's message when the build failed.
 */
#include "areas/member/import_template.hpp"
#include "areas/member/member.hpp"
#include "core/api_error.hpp"

namespace korva::server::member {

nlohmann::json import_template(Ctx& ctx) {
  const auto& bytes = import_template_bytes();
  if (!bytes) throw ApiError(ErrorCode::kInternal, bytes.error());
  // "会员导入模板.xlsx", with a plain fallback name for old clients.
  ctx.send_file(kXlsxMime, *bytes,
                {{"Content-Disposition",
                  "attachment; filename=\"member-import-template.xlsx\"; "
                  "filename*=UTF-8''%E4%BC%9A%E5%91%98%E5%AF%BC%E5%85%A5%E6%A8%A1%E6%9D%BF.xlsx"}});
  // The body has already gone out through send_file, so the handler returns a null result.
  return nullptr;
}

}  // namespace korva::server::member
