#include "frontend/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korva::frontend {

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const EmbeddedEntry> entries,
                                       const std::uint8_t* blob)
    : entries_(entries), blob_(blob) {}

std::optional<Asset> EmbeddedAssetTable::get(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const EmbeddedEntry& entry, std::string_view k) {
                                     return std::string_view(entry.key) < k;
                                   });
  if (it == entries_.end() || std::string_view(it->key) != key) return std::nullopt;

  Asset asset;
  asset.mime = it->mime;
  asset.bytes.resize(it->size);
  const std::uint8_t* stored = blob_ + it->offset;
  if (!it->brotli) {
    if (it->size > 0) std::memcpy(asset.bytes.data(), stored, it->size);
    return asset;
  }
  std::size_t decoded = it->size;
  const auto result =
      BrotliDecoderDecompress(it->stored_size, stored, &decoded, asset.bytes.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != it->size) return std::nullopt;
  return asset;
}

std::vector<std::string> EmbeddedAssetTable::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.emplace_back(entry.key);
  return out;
}

}  // namespace korva::frontend
