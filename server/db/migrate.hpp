#pragma once
// Numbered migrations, applied in order at start and by `korva-server migrate`.
// The files live in server/db/migrations/ and server/areas/<area>/migrations/, named
// NNNN_what.sql with a number unique across all of them; the build embeds their text.
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "korva/result.hpp"

namespace korva::server {

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

const std::vector<Migration>& embedded_migrations();

// Replaces the dialect words ({{id}} for an auto-numbered primary key, {{blob}},
// {{without_rowid}} for tables that are only their primary key, {{bytewise}} after TEXT for
// columns searched by prefix ranges, {{sqlite_only}} before a one-line statement PostgreSQL
// skips) and splits the text into statements at semicolons that end a line.
std::vector<std::string> migration_statements(std::string_view sql, Dialect dialect);

// Applies every migration newer than the database's; answers how many it applied.
korva::Result<int> migrate(Database& db,
                           const std::vector<Migration>& migrations = embedded_migrations());

}  // namespace korva::server
