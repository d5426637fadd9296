/*
 * Runs korva-server child processes for benchmarks. seed creates a per-process temporary folder,
 * runs seed-demo into it and returns the owning object. serve then starts the server on a loopback
 * port and polls the login endpoint until the admin token comes back. Every child gets the same
 * database arguments through with_db and logs into the folder. The destructor stops the server
 * before removing the folder, unless keep was called, so a failed step leaves its logs behind.
 */
#include "bench_server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_http.hpp"

namespace korva::bench {

// Binding port 0 on loopback lets the kernel pick an unused port, which getsockname reads back
// before the socket is closed. The result is -1 when socket, bind or getsockname fails.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = fd >= 0 &&
                     ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  return bound ? ntohs(address.sin_port) : -1;
}

pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log is opened as the child's stdout in append mode and then duplicated onto stderr, so
  // both streams land in one file across several runs.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn takes argv[0] as a literal path with no PATH search, and the child inherits this
  // process's environment.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run_command(const std::vector<std::string>& args, const std::filesystem::path& log) {
  const pid_t pid = spawn(args, log);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, or one that could not be spawned, counts as -1, which callers
  // treat like any non-zero exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BenchServer::BenchServer(std::string binary, std::vector<std::string> db_args,
                         std::filesystem::path dir, server::DbUrl url)
    : binary_(std::move(binary)),
      db_args_(std::move(db_args)),
      dir_(std::move(dir)),
      url_(std::move(url)) {}

Result<std::unique_ptr<BenchServer>> BenchServer::seed(const std::string& binary,
                                                       const std::string& db_url,
                                                       const std::string& name) {
  // The pid in the name keeps concurrent benchmark processes apart; for example, name "list" in
  // process 4242 gives korva-list-bench-4242.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("korva-" + name + "-bench-" + std::to_string(::getpid()));
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return fail("cannot create " + dir.string() + ": " + error.message());
  std::vector<std::string> db_args = {"--data-dir", dir.string()};
  if (!db_url.empty()) {
    db_args.emplace_back("--db");
    db_args.push_back(db_url);
  }
  auto url = server::parse_db_url(db_url, dir);
  if (!url) return fail(url.error());
  std::unique_ptr<BenchServer> out(
      new BenchServer(binary, std::move(db_args), dir, std::move(*url)));
  const auto log = dir / "cli.log";
  // On failure the folder is kept, so cli.log survives the destructor's cleanup.
  if (run_command(out->with_db({binary, "seed-demo", "--password", kBenchPassword}), log) != 0) {
    out->keep();
    return fail("seed-demo failed; see " + log.string());
  }
  return out;
}

BenchServer::~BenchServer() {
  stop();
  if (keep_) {
    std::fprintf(stderr, "kept %s\n", dir_.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> BenchServer::with_db(std::vector<std::string> args) const {
  args.insert(args.end(), db_args_.begin(), db_args_.end());
  return args;
}

Status BenchServer::serve(int threads) {
  const int port = free_port();
  if (port < 0) return fail("no free loopback port");
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  pid_ = spawn(with_db({binary_, "--log-level", "warn", "serve", "--listen", listen, "--threads",
                        std::to_string(threads)}),
               dir_ / "server.log");
  if (pid_ < 0) return fail("cannot start " + binary_);
  base_ = "http://" + listen;
  BenchHttp http(base_);
  const std::string body = R"({"mobile":")" + std::string(kBenchAdminMobile) + R"(","password":")" +
                           kBenchPassword + "\"}";
  nlohmann::json login;
  // Up to 200 tries 50 ms apart, about 10 seconds, for the server to start answering. A null or
  // non-JSON reply means it is not up yet, and the loop tries again.
  for (int i = 0; i < 200 && !login.is_object(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    login = http.post("/api/store/auth/login", body);
  }
  // A JSON answer with a non-zero code fails at once without retrying, and the folder is kept for
  // server.log.
  if (!login.is_object() || login.value("code", -1) != 0) {
    keep();
    return fail("login failed: " + login.dump() + "; see " + (dir_ / "server.log").string());
  }
  token_ = login["data"]["token"].get<std::string>();
  return ok_status();
}

void BenchServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace korva::bench
