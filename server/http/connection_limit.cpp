/*
 * Derives the default connection cap from the open-file limit: raise_open_file_limit lifts that
 * limit first, then default_max_connections halves what the reserve leaves.
 */
#include "http/connection_limit.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace korva::server {

std::size_t reserved_descriptors(std::size_t threads) { return 32 + 4 * threads; }

std::size_t raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return kMostConnectionsByDefault * 4;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t default_max_connections(std::size_t open_file_limit, std::size_t threads) {
  const std::size_t reserve = reserved_descriptors(threads);
  // Example: a limit of 1024 with 2 threads gives a reserve of 40 and room of 492. A limit not
  // above the reserve gives 0, which the clamp raises to 1.
  const std::size_t room = open_file_limit > reserve ? (open_file_limit - reserve) / 2 : 0;
  return std::clamp<std::size_t>(room, 1, kMostConnectionsByDefault);
}

}  // namespace korva::server
