// The default connection cap leaves descriptors for the server's own files.
#include "http/connection_limit.hpp"

#include <gtest/gtest.h>

namespace korva::server {
namespace {

TEST(ConnectionLimit, DefaultCapLeavesRoomForTheServersOwnFiles) {
  const struct {
    std::size_t open_files;
    std::size_t threads;
    std::size_t cap;
  } cases[] = {
      {1024, 8, 480},                      // (1024 - 64) / 2
      {256, 8, 96},                        // the issue's `ulimit -n 256`
      {64, 2, 12},                         // (64 - 40) / 2
      {40, 2, 1},                          // nothing left: still one connection
      {10, 8, 1},     {1 << 20, 8, 4096},  // a large limit: at most 4096
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_max_connections(c.open_files, c.threads), c.cap)
        << c.open_files << " files, " << c.threads << " threads";
  }
}

}  // namespace
}  // namespace korva::server
