#pragma once
// Streaming a client build over HTTP(S) with libcurl: the length (when the server sends one)
// before the first chunk, then each chunk as it arrives.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "selfupdate/install.hpp"

namespace korva::selfupdate {

struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
};

// Builds larger than this are refused.
inline constexpr std::uint64_t kMaxBuildBytes = 1024ULL * 1024 * 1024;

// Downloads `url` into `write`. Only a 2xx answer is accepted. Plain http (also after
// redirects) only when `allow_http`.
Status download(const std::string& url, bool allow_http, const DownloadObserver& observer,
                const ChunkWriter& write);

}  // namespace korva::selfupdate
