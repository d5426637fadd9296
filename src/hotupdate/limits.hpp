#pragma once
// Size limits of an interface package. A real interface build is a few hundred files and some
// megabytes; the defaults are far above that and low enough that a broken or hostile package
// (a zip bomb, or an endless body from anything on the path) cannot fill memory or the disk.
#include <cstdint>

#include "hotupdate/http_client.hpp"

namespace korva::hotupdate {

// The update manifest is a few hundred bytes of JSON; a larger answer is refused unread.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;

struct PackageLimits {
  // The zip as downloaded (held in memory): refused from Content-Length when announced,
  // aborted while receiving otherwise.
  std::uint64_t max_download_bytes = std::uint64_t{256} << 20;
  // All entries' contents together, from the central directory before anything is written,
  // and again while writing (the directory's sizes may lie).
  std::uint64_t max_unpacked_bytes = std::uint64_t{1} << 30;
  // Entries of the central directory, folders and skipped entries included.
  std::uint64_t max_entries = 20000;
  // The whole package exchange, from the request to the last byte.
  long download_seconds = kTotalTimeoutSeconds;
};

}  // namespace korva::hotupdate
