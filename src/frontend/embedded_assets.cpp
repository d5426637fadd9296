/*
 * Serves the compiled-in table. get binary-searches the sorted index and copies stored bytes
 * straight from the blob for uncompressed entries; brotli entries go through decoded, which
 * decompresses each one at most once per table into its slot and shares the result. The table owns
 * only the slots, so the index and blob must outlive it.
 */
#include "frontend/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korva::frontend {

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const EmbeddedEntry> entries,
                                       const std::uint8_t* blob)
    : entries_(entries), blob_(blob), slots_(std::make_unique<Slot[]>(entries.size())) {}

std::shared_ptr<const std::vector<std::uint8_t>> EmbeddedAssetTable::decoded(
    std::size_t index) const {
  Slot& slot = slots_[index];
  // call_once makes concurrent first lookups wait for a single decompression. A failure still
  // completes the call, so the slot stays null and that key is missing for the table's whole
  // lifetime.
  std::call_once(slot.once, [&] {
    const EmbeddedEntry& entry = entries_[index];
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(entry.size);
    std::size_t size = entry.size;
    const auto result =
        BrotliDecoderDecompress(entry.stored_size, blob_ + entry.offset, &size, bytes->data());
    // A stream that decodes to a length other than the one the index records is treated as
    // undecodable.
    if (result == BROTLI_DECODER_RESULT_SUCCESS && size == entry.size)
      slot.bytes = std::move(bytes);
  });
  return slot.bytes;
}

void EmbeddedAssetTable::prewarm() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].brotli) (void)decoded(i);
  }
}

std::optional<Asset> EmbeddedAssetTable::get(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const EmbeddedEntry& entry, std::string_view k) {
                                     return std::string_view(entry.key) < k;
                                   });
  if (it == entries_.end() || std::string_view(it->key) != key) return std::nullopt;

  Asset asset;
  asset.mime = it->mime;
  if (!it->brotli) {
    const std::uint8_t* stored = blob_ + it->offset;
    asset.bytes.assign(stored, stored + it->size);
    return asset;
  }
  const auto bytes = decoded(static_cast<std::size_t>(it - entries_.begin()));
  if (!bytes) return std::nullopt;
  asset.bytes = *bytes;
  return asset;
}

std::vector<std::string> EmbeddedAssetTable::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.emplace_back(entry.key);
  return out;
}

}  // namespace korva::frontend
