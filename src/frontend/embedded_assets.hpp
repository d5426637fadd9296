#pragma once
// The asset table compiled into the executable. The build turns a folder into one data blob
// (each file brotli-compressed unless that does not pay) placed in the binary with .incbin,
// and a sorted index of entries; see src/assets/.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frontend/asset_table.hpp"

namespace korva::frontend {

struct EmbeddedEntry {
  const char* key;  // "/" + path relative to the folder
  std::uint64_t offset;
  std::uint64_t stored_size;
  std::uint64_t size;  // bytes after decompression
  bool brotli;
  const char* mime;  // decided at build time by builtin_mime_for
};

class EmbeddedAssetTable final : public AssetTable {
 public:
  // `entries` sorted by key in ascending byte order.
  EmbeddedAssetTable(std::span<const EmbeddedEntry> entries, const std::uint8_t* blob);

  [[nodiscard]] std::optional<Asset> get(std::string_view key) const override;
  [[nodiscard]] std::vector<std::string> keys() const override;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  std::span<const EmbeddedEntry> entries_;
  const std::uint8_t* blob_;
};

// The table of this executable, defined by the generated source that the build links in.
const EmbeddedAssetTable& builtin_assets();

}  // namespace korva::frontend
