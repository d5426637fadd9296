#pragma once
// The asset table compiled into the executable. The build turns a folder into one data blob
// (each file brotli-compressed unless that does not pay) placed in the binary with .incbin,
// and a sorted index of entries; see src/assets/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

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

// A compressed entry is decompressed once, on first use or by prewarm(), and kept; later
// lookups copy the kept bytes. Safe to use from any number of threads.
class EmbeddedAssetTable final : public AssetTable {
 public:
  // `entries` sorted by key in ascending byte order.
  EmbeddedAssetTable(std::span<const EmbeddedEntry> entries, const std::uint8_t* blob);

  [[nodiscard]] std::optional<Asset> get(std::string_view key) const override;
  [[nodiscard]] std::vector<std::string> keys() const override;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  // Decompresses every entry now (the shell does it on a background thread at start, so the
  // first page load is served from memory).
  void prewarm() const;

  // The raw index and data, for a second table over the same bytes (benchmarks).
  [[nodiscard]] std::span<const EmbeddedEntry> entries() const { return entries_; }
  [[nodiscard]] const std::uint8_t* blob() const { return blob_; }

 private:
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // null: not decodable
  };
  [[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> decoded(std::size_t index) const;

  std::span<const EmbeddedEntry> entries_;
  const std::uint8_t* blob_;
  std::unique_ptr<Slot[]> slots_;  // one per entry
};

// The table of this executable, defined by the generated source that the build links in.
const EmbeddedAssetTable& builtin_assets();

}  // namespace korva::frontend
