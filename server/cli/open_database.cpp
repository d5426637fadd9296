/*
 * Opening a database runs four steps in order, each logging its error and giving nullptr on
 * failure: create the data directory, parse the URL against it, open a pool of the given size,
 * then apply migrations.
 */
#include "cli/open_database.hpp"

#include <spdlog/spdlog.h>

#include "db/migrate.hpp"

namespace korva::server::cli {

std::unique_ptr<Database> open_database(const DbOptions& options, std::size_t pool_size) {
  std::error_code ec;
  std::filesystem::create_directories(options.data_dir, ec);
  if (ec) {
    spdlog::error("无法创建数据目录 {}：{}", options.data_dir.string(), ec.message());
    return nullptr;
  }
  auto url = parse_db_url(options.db_url, options.data_dir);
  if (!url) {
    spdlog::error("{}", url.error());
    return nullptr;
  }
  auto db = Database::open(*url, pool_size);
  if (!db) {
    spdlog::error("{}", db.error());
    return nullptr;
  }
  const auto applied = migrate(**db);
  if (!applied) {
    spdlog::error("{}", applied.error());
    return nullptr;
  }
  if (*applied > 0) spdlog::info("applied {} migration(s) to {}", *applied, (*db)->display());
  return std::move(*db);
}

std::filesystem::path sqlite_file(const DbOptions& options) {
  constexpr std::string_view kPrefix = "sqlite:";
  // A sqlite: URL names the file after the prefix, so sqlite:/tmp/k.db gives /tmp/k.db; any other
  // URL falls back to korva.db in the data directory.
  if (options.db_url.starts_with(kPrefix)) return options.db_url.substr(kPrefix.size());
  return options.data_dir / "korva.db";
}

}  // namespace korva::server::cli
