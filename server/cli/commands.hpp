#pragma once
// The subcommands of korva-server. Each returns the process exit code.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.hpp"

namespace korva::server::cli {

struct DbOptions {
  std::filesystem::path data_dir = ".";
  std::string db_url;  // empty: SQLite file in the data directory
};

struct ServeOptions {
  DbOptions db;
  Settings settings;
  std::string listen = "127.0.0.1:8080";
  std::size_t threads = 0;  // 0: one per core, at least 2
  std::vector<std::string> cors_origins;
  std::size_t max_connections = 0;  // 0: what the open-file limit leaves room for
  std::optional<std::filesystem::path> web_root;
  std::optional<std::string> content_security_policy;  // else the built-in policy
  std::optional<std::filesystem::path> update_root;
  std::size_t max_json_kb = 1024;
  std::size_t max_upload_kb = std::size_t{5} * 1024;
};

struct SeedOptions {
  DbOptions db;
  std::string password;
};

struct CreateStoreOptions {
  DbOptions db;
  std::string name;
  std::string mobile;
  std::string password;
  std::int64_t industry_id = 9;
  std::int64_t branch_of = 0;  // a store id: add a branch to that store's brand
};

struct BackupOptions {
  DbOptions db;
  std::filesystem::path to;      // the archive to write, or
  std::filesystem::path to_dir;  // a folder for korva-backup-YYYYMMDD-HHMMSS.zip
  std::size_t keep = 0;          // with to_dir: keep the newest N backups there (0: all)
};

struct RestoreOptions {
  DbOptions db;
  std::filesystem::path from;
  bool force = false;  // replace a database that holds stores (the old files are kept aside)
};

int serve(ServeOptions options);
int backup(const BackupOptions& options);
int restore(const RestoreOptions& options);
int check(const DbOptions& options);
int migrate(const DbOptions& options);
int seed_demo(const SeedOptions& options);
int create_store(const CreateStoreOptions& options);

}  // namespace korva::server::cli
