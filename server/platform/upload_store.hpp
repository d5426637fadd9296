#pragma once
// Uploaded files on disk: <data-dir>/uploads/<store id>/<yyyymm>/<32 random hex>.<ext>.
// Names are random (128 bits), never the client's; they are served back under /uploads/.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "korva/result.hpp"
#include "platform/image_type.hpp"

namespace korva::server {

struct StoredFile {
  std::string relative;  // "12/202501/ab…cd.png", the part after /uploads/
  std::size_t size = 0;
};

struct ServedFile {
  std::filesystem::path path;
  std::string_view mime;
};

class UploadStore {
 public:
  explicit UploadStore(std::filesystem::path root);

  korva::Result<StoredFile> save(std::int64_t store_id, std::string_view yyyymm,
                                 std::string_view bytes, const ImageType& type) const;

  // The file behind "/uploads/<relative>", if `relative` has exactly our naming shape and
  // the file exists. Anything else (dots, other characters, other depth) is nullopt.
  [[nodiscard]] std::optional<ServedFile> find(std::string_view relative) const;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }

  // Whether `relative` has exactly the naming shape of a stored file
  // ("<store id>/<yyyymm>/<32 hex>.<image extension>"): nothing else is served or restored.
  static bool is_upload_name(std::string_view relative);

 private:
  std::filesystem::path root_;
};

}  // namespace korva::server
