#pragma once
// A consistent copy of a live SQLite database through SQLite's online backup API: the copy is
// one read snapshot of the file, taken while servers keep writing to it (in WAL mode writers
// are not held up), never a byte copy of a file that may be half written.
#include <cstdint>
#include <filesystem>

#include "korva/result.hpp"

namespace korva::server {

// Copies the database `source` into the new file `target` (which must not exist), leaves the
// copy in rollback-journal mode (one self-contained file) and checks it with quick_check.
korva::Status sqlite_online_copy(const std::filesystem::path& source,
                                 const std::filesystem::path& target);

// Whether the SQLite database `file` holds any store (a missing file or table: no).
korva::Result<bool> sqlite_has_stores(const std::filesystem::path& file);

// The highest migration version recorded in the SQLite database `file` (0: none).
korva::Result<std::int64_t> sqlite_schema_version(const std::filesystem::path& file);

}  // namespace korva::server
