#pragma once
// korva-server for a benchmark: a fresh data directory (and database) seeded with the demo
// brand, the server serving it on a free loopback port, the admin signed in. The server is
// stopped by its own pid and the folder removed when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "korva/result.hpp"

namespace korva::bench {

inline constexpr const char* kBenchPassword = "bench-pass-1";
inline constexpr const char* kBenchAdminMobile = "13800000000";

// A free loopback TCP port.
int free_port();
// Starts `args` (args[0] a path) with stdout and stderr appended to `log`; -1 on failure.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log);
// Runs `args` to the end; its exit status, -1 when it did not exit normally.
int run_command(const std::vector<std::string>& args, const std::filesystem::path& log);

class BenchServer {
 public:
  // A fresh folder named after `name` and this process, `seed-demo` with the benchmark
  // password into it (SQLite there unless `db_url` names a PostgreSQL database).
  static Result<std::unique_ptr<BenchServer>> seed(const std::string& binary,
                                                   const std::string& db_url,
                                                   const std::string& name);
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;
  ~BenchServer();

  // `serve` with `threads` request threads; answers once the admin has signed in.
  Status serve(int threads);
  void stop();  // SIGTERM to our own pid, then wait

  // The database of the data directory, for seeding and for the bare queries.
  [[nodiscard]] const server::DbUrl& url() const { return url_; }
  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
  [[nodiscard]] const std::string& base() const { return base_; }
  [[nodiscard]] const std::string& token() const { return token_; }
  // Leaves the folder in place (its path is printed) instead of removing it.
  void keep() { keep_ = true; }

 private:
  BenchServer(std::string binary, std::vector<std::string> db_args, std::filesystem::path dir,
              server::DbUrl url);
  std::vector<std::string> with_db(std::vector<std::string> args) const;

  std::string binary_;
  std::vector<std::string> db_args_;
  std::filesystem::path dir_;
  server::DbUrl url_;
  std::string base_;
  std::string token_;
  pid_t pid_ = -1;
  bool keep_ = false;
};

}  // namespace korva::bench
