#pragma once
#include <memory>

#include "cli/commands.hpp"
#include "db/database.hpp"

namespace korva::server::cli {

// Opens the database of the options (creating the data directory) and applies migrations.
// Prints the reason and answers nullptr on failure.
std::unique_ptr<Database> open_database(const DbOptions& options, std::size_t pool_size);

// The SQLite file of the options (their URL already parsed as SQLite).
std::filesystem::path sqlite_file(const DbOptions& options);

}  // namespace korva::server::cli
