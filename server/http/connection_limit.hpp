#pragma once
// How many connections the server keeps open at most. Every connection is a file descriptor
// (two while it sends a file), and the server needs descriptors of its own: the standard
// streams, the event loop, the listening socket, the database (three files per SQLite
// connection), the text-message outbox and uploads being written. A connection accepted
// beyond the limit of open files makes accepting fail, so the cap stays below it.
#include <cstddef>

namespace korva::server {

inline constexpr std::size_t kMostConnectionsByDefault = 4096;

// Descriptors kept for the server's own use with `threads` request threads.
std::size_t reserved_descriptors(std::size_t threads);

// Raises the soft limit of open files to the hard limit; answers the soft limit in force.
std::size_t raise_open_file_limit();

// The default cap: half of what the reserve leaves of `open_file_limit`, at least 1 and at
// most kMostConnectionsByDefault.
std::size_t default_max_connections(std::size_t open_file_limit, std::size_t threads);

}  // namespace korva::server
