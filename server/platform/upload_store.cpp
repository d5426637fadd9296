/*
 * Saves uploaded images under <root>/<store>/<yyyymm>/<random>.<ext> and finds them again only by
 * names of that exact shape. is_upload_name is also what backup manifests use to accept upload
 * entries.
 */
#include "platform/upload_store.hpp"

#include <fstream>
#include <system_error>

#include "core/crypto.hpp"

namespace korva::server {
namespace {

// Empty text fails, so a missing path part is refused.
bool all_of(std::string_view text, bool (*accept)(char)) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

UploadStore::UploadStore(std::filesystem::path root) : root_(std::move(root)) {}

// The bytes are written to a `.part` file and then renamed. Its extension reads "png.part", which
// is no image type, so find never serves an unfinished file. yyyymm is used as given.
korva::Result<StoredFile> UploadStore::save(std::int64_t store_id, std::string_view yyyymm,
                                            std::string_view bytes, const ImageType& type) const {
  const std::string relative_dir = std::to_string(store_id) + "/" + std::string(yyyymm);
  std::error_code ec;
  std::filesystem::create_directories(root_ / relative_dir, ec);
  if (ec) return korva::prefixed("保存文件失败：", ec.message());
  const std::string relative =
      relative_dir + "/" + random_hex(16) + "." + std::string(type.extension);
  const auto final_path = root_ / relative;
  const auto temp_path = root_ / (relative + ".part");
  {
    std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temp_path, ec);
      return korva::prefixed("保存文件失败：", "无法写入 " + temp_path.string());
    }
  }
  std::filesystem::rename(temp_path, final_path, ec);
  if (ec) return korva::prefixed("保存文件失败：", ec.message());
  return StoredFile{relative, bytes.size()};
}

// For example "12/202401/<32 hex>.png" passes. The store part is at most 19 digits, the length of
// the largest int64. The extension must match the table exactly, so a name holds exactly one dot.
bool UploadStore::is_upload_name(std::string_view relative) {
  // <digits>/<6 digits>/<32 hex>.<ext>
  const auto first = relative.find('/');
  if (first == std::string_view::npos) return false;
  const auto second = relative.find('/', first + 1);
  if (second == std::string_view::npos) return false;
  const auto store = relative.substr(0, first);
  const auto month = relative.substr(first + 1, second - first - 1);
  const auto name = relative.substr(second + 1);
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const auto stem = name.substr(0, dot);
  const auto extension = name.substr(dot + 1);
  return store.size() <= 19 && all_of(store, is_digit) && month.size() == 6 &&
         all_of(month, is_digit) && stem.size() == 32 && all_of(stem, is_hex) &&
         image_type_for_extension(extension).has_value();
}

// is_upload_name has already confirmed the extension, so `type` always has a value. A path that is
// missing, unreadable or not a regular file gives nullopt.
std::optional<ServedFile> UploadStore::find(std::string_view relative) const {
  if (!is_upload_name(relative)) return std::nullopt;
  const auto dot = relative.rfind('.');
  const auto type = image_type_for_extension(relative.substr(dot + 1));
  auto path = root_ / std::string(relative);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return ServedFile{std::move(path), type->mime};
}

}  // namespace korva::server
