#pragma once
// API tests against a real korva-server process: each test gets a server on a free loopback
// port with a fresh data directory and a fresh database (SQLite, or a new database in the
// CTest PostgreSQL fixture when KORVA_TEST_DB=postgres), seeded with the demo brand.
//
// Environment: KORVA_SERVER_BIN (the binary), KORVA_TEST_DB (sqlite | postgres),
// KORVA_PG_FIXTURE (the fixture's folder, holding `port`).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korva::apitest {

struct HttpResult {
  long status = 0;  // 0: no answer (connection failed or closed)
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;                           // transport error text
  [[nodiscard]] nlohmann::json json() const;
};

class HttpClient {
 public:
  explicit HttpClient(std::string base) : base_(std::move(base)) {}
  HttpResult send(const std::string& method, const std::string& path, const std::string& body = {},
                  const std::vector<std::string>& headers = {}) const;
  HttpResult get(const std::string& path, const std::string& token = {}) const;
  HttpResult post_json(const std::string& path, const nlohmann::json& body,
                       const std::string& token = {}) const;
  HttpResult post_raw(const std::string& path, const std::string& body,
                      const std::string& content_type, const std::string& token = {}) const;
  HttpResult upload(const std::string& path, const std::string& field, const std::string& filename,
                    const std::string& bytes, const std::string& token) const;
  [[nodiscard]] const std::string& base() const { return base_; }

 private:
  std::string base_;
};

class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() { stop(); }

  // Fresh data dir and database, migrate, seed-demo, then serve with `extra_args` (two
  // request threads unless they name `--threads`). `launcher` goes in front of the server's
  // command line (e.g. prlimit with its options).
  void start(const std::vector<std::string>& extra_args,
             const std::vector<std::string>& launcher = {});
  void stop();  // SIGTERM to our own pid, then wait
  // Another server on the database (and data directory) of `first`, logging to its own file:
  // two processes on one database.
  void start_beside(const ServerProcess& first, const std::vector<std::string>& extra_args = {});
  void kill_now();  // SIGKILL to our own pid, then wait: a crash
  // Serves again on the same database after stop() or kill_now() (a new port).
  void relaunch(const std::vector<std::string>& extra_args = {});

  // Runs a korva-server subcommand against this server's database with `input` on its
  // standard input; answers its output and expects it to exit with `status`.
  std::string run_cli(std::vector<std::string> args, const std::string& input = {},
                      int status = 0) const;
  // The same with exactly `args` (no database options added): commands on another folder.
  std::string run_cli_as_given(const std::vector<std::string>& args, int status = 0) const;

  [[nodiscard]] const std::string& base() const { return base_; }
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }
  [[nodiscard]] const std::string& db_url() const { return db_url_; }
  [[nodiscard]] bool postgres() const { return postgres_; }
  [[nodiscard]] std::string log() const;

 private:
  std::vector<std::string> db_args() const;
  void launch(const std::vector<std::string>& extra_args, const std::vector<std::string>& launcher);

  std::string binary_;
  std::filesystem::path data_dir_;
  std::string db_url_;
  bool postgres_ = false;
  std::string base_;
  std::string log_name_ = "server.log";
  pid_t pid_ = -1;
};

class ApiTest : public ::testing::Test {
 public:
  static constexpr const char* kDemoPassword = "demo-pass-1";
  static constexpr const char* kAdminMobile = "13800000000";
  static constexpr const char* kCashierMobile = "13800000001";
  static constexpr const char* kCaptcha = "7531";

 protected:
  void SetUp() override;
  void TearDown() override;
  // Extra `serve` options of a test class.
  virtual std::vector<std::string> server_args() const { return {}; }
  // A command the server is started through (e.g. prlimit), with its arguments.
  virtual std::vector<std::string> server_launcher() const { return {}; }

  // The envelope of a JSON POST / a GET; fails the test unless the answer is HTTP 200 JSON.
  nlohmann::json post(const std::string& path,
                      const nlohmann::json& body = nlohmann::json::object(),
                      const std::string& token = {});
  nlohmann::json get(const std::string& path, const std::string& token = {});

  std::string login(const std::string& mobile, const std::string& password);
  std::string login_as_admin() { return login(kAdminMobile, kDemoPassword); }
  std::string login_as_cashier() { return login(kCashierMobile, kDemoPassword); }
  // The code of the newest text message to `mobile` in the SMS outbox.
  std::string latest_code(const std::string& mobile) const;
  // A captcha (with the test answer) and a text code for `mobile`; answers the code.
  std::string request_code(const std::string& mobile);
  // Registers a new brand through the interface's flow; answers the token.
  std::string register_store(const std::string& store_name, const std::string& mobile,
                             const std::string& password);

  HttpClient& http() { return *http_; }
  // After server_.relaunch(): requests go to the server's new address.
  void reconnect() { http_ = std::make_unique<HttpClient>(server_.base()); }
  ServerProcess server_;

 private:
  std::unique_ptr<HttpClient> http_;
};

std::string url_encode(const std::string& text);

}  // namespace korva::apitest
