/*
 * Keeps entries in an ordered map with a transparent comparator. get looks up a string_view
 * without building a string, and keys() comes out ascending; add replaces any entry under the same
 * key and types it by builtin_mime_for.
 */
#include <span>

#include "frontend/asset_table.hpp"
#include "frontend/mime.hpp"

namespace korva::frontend {

void MemoryAssetTable::add(std::string key, std::string_view bytes) {
  Asset asset;
  asset.bytes.assign(bytes.begin(), bytes.end());
  asset.mime = builtin_mime_for(asset.bytes, key);
  entries_.insert_or_assign(std::move(key), std::move(asset));
}

std::optional<Asset> MemoryAssetTable::get(std::string_view key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryAssetTable::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, asset] : entries_) out.push_back(key);
  return out;
}

}  // namespace korva::frontend
