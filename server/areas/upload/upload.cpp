/*
 * Handles an image upload. It takes the part named file, checks the bytes form an image, saves it
 * under the store and a year-month folder, records it in uploads and answers its address.
 */
#include "areas/upload/upload.hpp"

#include "core/api_error.hpp"
#include "core/local_time.hpp"

namespace korva::server::upload {

std::string public_base(const Settings& settings) {
  std::string base = settings.public_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

nlohmann::json upload(Ctx& ctx) {
  const UploadedFile* file = nullptr;
  // Only the first part named file is used; any others are ignored.
  for (const auto& candidate : ctx.files()) {
    if (candidate.field == "file") {
      file = &candidate;
      break;
    }
  }
  if (file == nullptr) throw invalid("请选择要上传的文件（字段 file）");
  if (file->bytes.empty()) throw invalid("上传的文件是空的");
  // The image type comes from the file's bytes, not from its name or its declared content type.
  const auto type = sniff_image(file->bytes);
  if (!type) throw unsupported("只能上传图片（PNG、JPEG、GIF、WebP）");

  const auto scope = ctx.store();
  const auto month = format_local_date(ctx.now(), ctx.caller().timezone());
  // This takes characters 0–3 and 5–6 of the local date, so a date shaped YYYY-MM-DD gives YYYYMM
  // in the caller's time zone.
  const std::string yyyymm = month.substr(0, 4) + month.substr(5, 2);
  auto stored = ctx.services.uploads.save(scope.store_id(), yyyymm, file->bytes, *type);
  // When saving fails, nothing is written to uploads and the caller gets an internal error.
  if (!stored) throw ApiError(ErrorCode::kInternal, stored.error());

  const std::int64_t store_id = scope.store_id();
  const std::int64_t account_id = ctx.caller().account_id();
  const std::string mime(type->mime);
  const auto size = static_cast<std::int64_t>(stored->size);
  const std::int64_t now = ctx.now();
  ctx.db()
      << "INSERT INTO uploads (store_id, account_id, path, content_type, size_bytes, created_at) "
         "VALUES (:s, :a, :p, :c, :z, :t)",
      soci::use(store_id), soci::use(account_id), soci::use(stored->relative), soci::use(mime),
      soci::use(size), soci::use(now);
  // The answer is a JSON string: the public base, if any, then /uploads/ and the stored relative
  // path.
  return public_base(ctx.settings()) + "/uploads/" + stored->relative;
}

}  // namespace korva::server::upload
