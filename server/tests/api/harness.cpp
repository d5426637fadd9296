/*
 * Runs each API test against a real server process. ServerProcess reads the binary and database
 * choice from the environment, makes a temporary data directory (and, on PostgreSQL, a new
 * database through createdb), seeds it through the CLI, then spawns `serve` on a probed loopback
 * port and polls until it answers. HttpClient uses one libcurl easy handle per request and
 * collects the status, body and lower-cased headers into an HttpResult. ApiTest connects the two:
 * SetUp starts the server and builds the client from its final base URL, and TearDown stops it,
 * prints the log on failure and deletes the directory. The auth helpers chain captcha, SMS outbox
 * and register or login calls over that client.
 */
#include "harness.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace korva::apitest {
namespace {

// A variable set to an empty string is treated like an unset one, and both answer `fallback`.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string random_suffix() {
  // Each thread has one generator, seeded once, so it needs no locking. The hex digits of one
  // 64-bit draw form the suffix that keeps directory, database and log names apart.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::ostringstream out;
  out << std::hex << rng();
  return out.str();
}

// Asks the kernel for an unused loopback port by binding to port 0 and reading back the port it
// picked, then closes the socket. The port is free only at that moment, which is why launch
// retries when the server exits. Answers 0 if bind or getsockname fails.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return 0;
  }
  const int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Starts `argv` with stdout and stderr appended to `log` (and standard input read from
// `input` when given); answers the pid.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& log,
            const std::filesystem::path& input = {}) {
  // File actions run in the child in the order they are added, before the program starts.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // stderr becomes a copy of the already redirected stdout, so both streams interleave in one log.
  // This must come after the open of descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn does not search PATH, so argv[0] must be a path to the program, not a bare command
  // name. The char pointers borrow from `argv`, which outlives the call.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // The child inherits this process's environment, including the test variables.
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Answers -1 on failure so callers can test `pid > 0`.
  return failed == 0 ? pid : -1;
}

int wait_exit(pid_t pid) {
  int status = 0;
  // Retries waitpid when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Answers the exit code, or 128 plus the signal number when a signal ended the child, as shells
  // do. For example, SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::filesystem::path& path) {
  // A missing or unreadable file gives an empty string instead of throwing.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Chooses the bin directory that sorts highest as a string among those under the PostgreSQL
// install root that hold createdb. If the root cannot be read, the error_code overload leaves the
// loop empty and the function answers an empty string.
std::string postgres_bin() {
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    if (std::filesystem::exists(bin / "createdb") && bin.string() > best) best = bin.string();
  }
  return best;
}

// libcurl write callback. It appends each chunk to the std::string passed as WRITEDATA. Answering
// the full byte count tells libcurl the chunk was taken; any other count aborts the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// libcurl calls this once per header line, including the status line and the blank line at the
// end, and both are skipped because they have no colon. For example, "Content-Type: text/html\r\n"
// is stored as content-type → text/html. When a header repeats, only its last value is kept.
size_t collect_header(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(user);
  const std::string line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    (*headers)[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return size * count;
}

// Sets up libcurl's global state the first time send builds it, and releases it when statics are
// destroyed.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

// Parses without exceptions. A body that is not JSON comes back as a discarded value, which fails
// is_object(), so callers can record a test failure instead of throwing.
nlohmann::json HttpResult::json() const { return nlohmann::json::parse(body, nullptr, false); }

// Percent-encodes every byte except letters, digits and `-_.~`, writing the high nibble first. For
// example, a space gives %20 and '+' gives %2B.
std::string url_encode(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

HttpResult HttpClient::send(const std::string& method, const std::string& path,
                            const std::string& body,
                            const std::vector<std::string>& headers) const {
  static CurlGlobal global;
  HttpResult result;
  // A fresh handle per request. It and the header list are freed on every return path by their
  // unique_ptrs.
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(
      list, &curl_slist_free_all);
  // `path` is appended verbatim, so it must begin with '/' and carry its own encoded query string.
  const std::string url = base_ + path;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  // POST always gets a body, so an empty POST still sends Content-Length: 0. Other methods get a
  // body only when one is given.
  if (method == "POST" || !body.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &result.headers);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  // Stops libcurl from using signals for its timeout, so this client can run on test threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);  // send "../" as written
  const auto code = curl_easy_perform(curl.get());
  // On a transport failure, status stays 0 and `error` holds libcurl's text.
  if (code != CURLE_OK) {
    result.error = curl_easy_strerror(code);
    return result;
  }
  // CURLINFO_RESPONSE_CODE writes a long, which matches the type of `status`.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

HttpResult HttpClient::get(const std::string& path, const std::string& token) const {
  std::vector<std::string> headers;
  if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  return send("GET", path, {}, headers);
}

HttpResult HttpClient::post_json(const std::string& path, const nlohmann::json& body,
                                 const std::string& token) const {
  return post_raw(path, body.dump(), "application/json", token);
}

HttpResult HttpClient::post_raw(const std::string& path, const std::string& body,
                                const std::string& content_type, const std::string& token) const {
  // The empty "Expect:" header stops libcurl from sending Expect: 100-continue on larger bodies
  // and then waiting for the interim reply.
  std::vector<std::string> headers = {"Content-Type: " + content_type, "Expect:"};
  if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  return send("POST", path, body, headers);
}

HttpResult HttpClient::upload(const std::string& path, const std::string& field,
                              const std::string& filename, const std::string& bytes,
                              const std::string& token) const {
  // A random boundary makes a clash with the uploaded bytes unlikely. The body is a single file
  // part followed by the closing delimiter.
  const std::string boundary = "----korva" + random_suffix();
  std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field +
                     "\"; filename=\"" + filename +
                     "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" +
                     boundary + "--\r\n";
  return post_raw(path, body, "multipart/form-data; boundary=" + boundary, token);
}

// Without PostgreSQL, only --data-dir is passed. With it, the per-test connection URL follows.
std::vector<std::string> ServerProcess::db_args() const {
  std::vector<std::string> args = {"--data-dir", data_dir_.string()};
  if (postgres_) {
    args.emplace_back("--db");
    args.push_back(db_url_);
  }
  return args;
}

std::string ServerProcess::run_cli(std::vector<std::string> args, const std::string& input,
                                   int status) const {
  std::vector<std::string> argv = {binary_};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto extra = db_args();
  argv.insert(argv.end(), extra.begin(), extra.end());
  // Each call gets a random name, so several CLI runs in one test keep separate log and input
  // files in the data directory.
  const auto name = "cli-" + random_suffix();
  const auto out = data_dir_ / (name + ".log");
  std::filesystem::path in;
  // Input is written to a file that becomes the child's stdin. With no input, the child inherits
  // the test's stdin.
  if (!input.empty()) {
    in = data_dir_ / (name + ".in");
    std::ofstream(in, std::ios::binary) << input;
  }
  const pid_t pid = spawn(argv, out, in);
  // EXPECT rather than ASSERT, so the output is still read and attached to the failure.
  EXPECT_GT(pid, 0);
  const int exited = pid > 0 ? wait_exit(pid) : -1;
  auto text = read_file(out);
  // `args` must not be empty, because its first element labels the failure message.
  EXPECT_EQ(exited, status) << args.front() << ":\n" << text;
  return text;
}

std::string ServerProcess::run_cli_as_given(const std::vector<std::string>& args,
                                            int status) const {
  std::vector<std::string> argv = {binary_};
  argv.insert(argv.end(), args.begin(), args.end());
  // No database options and no stdin redirect. The log still lands in this server's data
  // directory.
  const auto out = data_dir_ / ("cli-" + random_suffix() + ".log");
  const pid_t pid = spawn(argv, out, {});
  EXPECT_GT(pid, 0);
  const int exited = pid > 0 ? wait_exit(pid) : -1;
  auto text = read_file(out);
  EXPECT_EQ(exited, status) << args.front() << ":\n" << text;
  return text;
}

void ServerProcess::start(const std::vector<std::string>& extra_args,
                          const std::vector<std::string>& launcher) {
  // ASSERT in a void method returns from start only, leaving the server unlaunched.
  binary_ = env_or("KORVA_SERVER_BIN", "");
  ASSERT_FALSE(binary_.empty()) << "KORVA_SERVER_BIN is not set";
  data_dir_ = std::filesystem::temp_directory_path() / ("korva-api-" + random_suffix());
  std::filesystem::create_directories(data_dir_);
  // Any value other than exactly "postgres" selects SQLite.
  postgres_ = env_or("KORVA_TEST_DB", "sqlite") == "postgres";
  if (postgres_) {
    const auto fixture = env_or("KORVA_PG_FIXTURE", "");
    ASSERT_FALSE(fixture.empty()) << "KORVA_PG_FIXTURE is not set";
    // Reads the fixture's port file and trims trailing whitespace such as the newline.
    std::string port = read_file(std::filesystem::path(fixture) / "port");
    while (!port.empty() && std::isspace(static_cast<unsigned char>(port.back()))) port.pop_back();
    ASSERT_FALSE(port.empty()) << "no PostgreSQL fixture running in " << fixture;
    // A fresh, randomly named database per test keeps tests apart inside the shared PostgreSQL
    // server.
    const std::string name = "korva_" + random_suffix();
    const pid_t created =
        spawn({postgres_bin() + "/createdb", "-h", "127.0.0.1", "-p", port, "-U", "korva", name},
              data_dir_ / "createdb.log");
    // A failed spawn counts as -1, so the assertion fails and shows createdb's log.
    ASSERT_EQ(created > 0 ? wait_exit(created) : -1, 0) << read_file(data_dir_ / "createdb.log");
    db_url_ = "postgresql://korva@127.0.0.1:" + port + "/" + name;
  }
  // Seeding runs through the CLI before serve starts, so the demo accounts with kDemoPassword
  // exist before the first request.
  run_cli({"seed-demo", "--password", ApiTest::kDemoPassword});
  launch(extra_args, launcher);
}

// Reuses the first server's binary, directory and database without seeding again, and keeps its
// own log name so the two logs stay apart. `first` must already be started.
void ServerProcess::start_beside(const ServerProcess& first,
                                 const std::vector<std::string>& extra_args) {
  binary_ = first.binary_;
  data_dir_ = first.data_dir_;
  db_url_ = first.db_url_;
  postgres_ = first.postgres_;
  log_name_ = "server-beside.log";
  launch(extra_args, {});
}

void ServerProcess::kill_now() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

// launch loops only while pid_ < 0, so on a running server this does nothing. Call stop() or
// kill_now() first. The launcher given to start is not reused.
void ServerProcess::relaunch(const std::vector<std::string>& extra_args) { launch(extra_args, {}); }

void ServerProcess::launch(const std::vector<std::string>& extra_args,
                           const std::vector<std::string>& launcher) {
  // Up to five attempts, each on a newly probed port, because the port can be taken between
  // free_port closing it and the server binding it. An attempt ends when the server answers,
  // exits, or 20 seconds pass.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    const int port = free_port();
    base_ = "http://127.0.0.1:" + std::to_string(port);
    // The launcher's words come first, so the server runs as the launcher's command.
    std::vector<std::string> argv = launcher;
    for (const auto& arg :
         std::vector<std::string>{binary_, "serve", "--listen", "127.0.0.1:" + std::to_string(port),
                                  "--test-captcha-answer", ApiTest::kCaptcha})
      argv.push_back(arg);
    // Adds two request threads unless the test passes its own --threads. extra_args go last, after
    // the database options.
    if (std::find(extra_args.begin(), extra_args.end(), "--threads") == extra_args.end()) {
      argv.emplace_back("--threads");
      argv.emplace_back("2");
    }
    const auto db = db_args();
    argv.insert(argv.end(), db.begin(), db.end());
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    pid_ = spawn(argv, data_dir_ / log_name_);
    ASSERT_GT(pid_, 0);
    const HttpClient client(base_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool up = false;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // exited (port taken?): try another port
        break;
      }
      // A 200 from this endpoint, requested without a token, is the readiness signal. Until the
      // server listens, requests fail with status 0.
      if (client.get("/api/common/industry").status == 200) {
        up = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Still running but silent after 20 seconds: stop it and fail. FAIL returns from launch, so no
    // further attempt follows.
    if (!up && pid_ > 0) {
      stop();
      FAIL() << "korva-server did not answer:\n" << log();
    }
  }
  // Reached with pid_ < 0 when every attempt's server exited.
  ASSERT_GT(pid_, 0) << "korva-server did not start:\n" << log();
}

void ServerProcess::stop() {
  // Gives the server 10 seconds after SIGTERM, polling every 10 ms, then sends SIGKILL. pid_ is
  // reset either way, so a second call (such as the destructor's after TearDown) does nothing.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
}

std::string ServerProcess::log() const { return read_file(data_dir_ / log_name_); }

void ApiTest::SetUp() {
  // server_args and server_launcher are virtual so test classes can choose options. The client is
  // built after start, when base() holds the final port.
  server_.start(server_args(), server_launcher());
  http_ = std::make_unique<HttpClient>(server_.base());
}

void ApiTest::TearDown() {
  // Stops the server before reading its log. The data directory is then removed and any error is
  // ignored.
  server_.stop();
  if (HasFailure())
    std::cerr << "---- server log ----\n" << server_.log() << "--------------------\n";
  std::error_code ec;
  std::filesystem::remove_all(server_.data_dir(), ec);
}

nlohmann::json ApiTest::post(const std::string& path, const nlohmann::json& body,
                             const std::string& token) {
  // A null body sends an empty request body. The default empty object is sent as "{}".
  const auto result = http().post_raw(path, body.is_null() ? std::string() : body.dump(),
                                      "application/json", token);
  EXPECT_EQ(result.status, 200) << path << " " << result.error;
  auto envelope = result.json();
  EXPECT_TRUE(envelope.is_object()) << path << ": " << result.body;
  return envelope;
}

nlohmann::json ApiTest::get(const std::string& path, const std::string& token) {
  const auto result = http().get(path, token);
  EXPECT_EQ(result.status, 200) << path << " " << result.error;
  auto envelope = result.json();
  EXPECT_TRUE(envelope.is_object()) << path << ": " << result.body;
  return envelope;
}

std::string ApiTest::login(const std::string& mobile, const std::string& password) {
  // A `code` of 0 in the envelope means success. Answers data.token, or empty when data is absent
  // or not an object.
  const auto answer = post("/api/store/auth/login", {{"mobile", mobile}, {"password", password}});
  EXPECT_EQ(answer.value("code", -1), 0) << answer.dump();
  return answer.contains("data") && answer["data"].is_object() ? answer["data"].value("token", "")
                                                               : "";
}

std::string ApiTest::latest_code(const std::string& mobile) const {
  // Reads the outbox as one JSON object per line and keeps the last match, so the newest code
  // wins. Lines that fail to parse are skipped, and a missing file or no match answers empty.
  std::ifstream in(server_.data_dir() / "sms-outbox.jsonl");
  std::string line;
  std::string code;
  while (std::getline(in, line)) {
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (message.is_object() && message.value("mobile", "") == mobile && message.contains("code")) {
      code = message["code"];
    }
  }
  return code;
}

std::string ApiTest::request_code(const std::string& mobile) {
  // The server was started with --test-captcha-answer kCaptcha, so kCaptcha answers any captcha it
  // issues. The key returned here ties the answer to that captcha.
  const auto captcha = get("/api/captcha/get");
  EXPECT_EQ(captcha.value("code", -1), 0) << captcha.dump();
  const std::string key = captcha["data"]["key"];
  const auto sent = get("/api/verify/code?mobile=" + url_encode(mobile) +
                        "&captcha_key=" + url_encode(key) + "&captcha=" + url_encode(kCaptcha));
  EXPECT_EQ(sent.value("code", -1), 0) << sent.dump();
  return latest_code(mobile);
}

std::string ApiTest::register_store(const std::string& store_name, const std::string& mobile,
                                    const std::string& password) {
  // Registration checks this SMS code. Answers the new brand's token, or empty when data is not an
  // object.
  const auto code = request_code(mobile);
  const auto answer = post("/api/store/auth/register", {{"store_name", store_name},
                                                        {"industry_id", 11},
                                                        {"account", ""},
                                                        {"password", password},
                                                        {"mobile", mobile},
                                                        {"captcha_key", "spent"},
                                                        {"captcha", kCaptcha},
                                                        {"verify_code", code}});
  EXPECT_EQ(answer.value("code", -1), 0) << answer.dump();
  return answer.contains("data") && answer["data"].is_object() ? answer["data"].value("token", "")
                                                               : "";
}

}  // namespace korva::apitest
