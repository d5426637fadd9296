#pragma once
// The built-in asset table: one entry per file of the built interface folder, keyed by "/"
// followed by the file's path relative to that folder ("/index.html", "/assets/app.js").
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::frontend {

struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string mime;  // as the table decided it; may be empty
};

class AssetTable {
 public:
  virtual ~AssetTable() = default;
  // The entry stored under exactly `key` (no decoding, no substitution).
  [[nodiscard]] virtual std::optional<Asset> get(std::string_view key) const = 0;
  // Every key, in ascending byte order.
  [[nodiscard]] virtual std::vector<std::string> keys() const = 0;
};

// A table held in memory, for tests and tools. The MIME type of each entry is decided from
// its bytes and name, as the embedded table does at build time.
class MemoryAssetTable final : public AssetTable {
 public:
  void add(std::string key, std::string_view bytes);
  [[nodiscard]] std::optional<Asset> get(std::string_view key) const override;
  [[nodiscard]] std::vector<std::string> keys() const override;

 private:
  std::map<std::string, Asset, std::less<>> entries_;
};

}  // namespace korva::frontend
