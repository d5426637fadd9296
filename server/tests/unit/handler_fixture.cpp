/*
 * Builds a real server for each test with no sockets, and gives tests short ways to send requests
 * and seed data. SetUp makes a temp directory and fills in the settings. It opens and migrates a
 * database under that directory, then wires the database, the SMS outbox file, the upload store
 * and a clock that reads now_ into Services, and builds the routes and a Dispatcher over them.
 * Requests go straight into Dispatcher::handle from a fixed loopback client and host. Seeding
 * writes rows through soci sessions from the pool and creates sessions at now_ without logging in,
 * while login and send_code go through the HTTP routes.
 */
#include "handler_fixture.hpp"

#include <fstream>

#include "areas/areas.hpp"
#include "areas/auth/accounts.hpp"
#include "areas/store/store_repo.hpp"
#include "core/crypto.hpp"
#include "core/session_store.hpp"
#include "core/trusted_scopes.hpp"
#include "db/migrate.hpp"

namespace korva::server::testing {
namespace {

// Hashing is slow on purpose; one hash of kPassword serves every account of the run.
const std::string& password_hash() {
  // A function-local static is computed once, on first use, and is then shared by every test in
  // the process, so the slow hash runs a single time.
  static const std::string hash = hash_password(HandlerFixture::kPassword).value();
  return hash;
}

}  // namespace

void HandlerFixture::SetUp() {
  // crypto_init has to succeed before random_hex names the directory and before password_hash
  // runs.
  ASSERT_TRUE(crypto_init());
  // The process id plus a random suffix gives each test its own directory, even when test
  // processes run side by side.
  dir_ = std::filesystem::temp_directory_path() /
         ("korva-unit-" + std::to_string(::getpid()) + "-" + random_hex(6));
  std::filesystem::create_directories(dir_);
  settings_.data_dir = dir_;
  settings_.test_captcha_answer = kCaptcha;
  settings_.contact_image = "https://example.test/contact.png";
  // configure runs after the fixture's own settings, so a subclass can override them, and before
  // build_routes reads settings_.
  configure(settings_);
  auto url = parse_db_url("", dir_);
  ASSERT_TRUE(url) << url.error();
  auto db = Database::open(*url, 2);
  ASSERT_TRUE(db) << db.error();
  db_ = std::move(*db);
  const auto applied = migrate(*db_);
  ASSERT_TRUE(applied) << applied.error();
  sms_ = std::make_unique<OutboxSmsGateway>(dir_ / "sms-outbox.jsonl");
  uploads_ = std::make_unique<UploadStore>(dir_ / "uploads");
  // The clock lambda captures this and reads now_ on every call, so advance() changes the time
  // seen by later requests without rebuilding anything.
  services_.reset(new Services{settings_, *db_, *sms_, *uploads_, [this] { return now_; }});
  routes_ = std::make_unique<RouteTable>(build_routes(settings_));
  // Test-only routes are added before the Dispatcher is built from the table.
  extra_routes(*routes_);
  dispatcher_ = std::make_unique<Dispatcher>(*routes_, *services_);
}

// The dispatcher and the services hold references to the routes and the database, so they are
// reset first. remove_all takes an error_code so a failed delete does not throw out of TearDown.
void HandlerFixture::TearDown() {
  dispatcher_.reset();
  routes_.reset();
  services_.reset();
  db_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

nlohmann::json HandlerFixture::call(Method method, const std::string& path, const std::string& body,
                                    const std::string& token, const std::string& content_type) {
  Request request;
  request.method = method;
  request.path = path;
  request.body = body;
  request.bearer = token;
  request.content_type = content_type;
  request.client_address = "127.0.0.1";
  request.host = "127.0.0.1:8080";
  const auto response = dispatcher_->handle(request);
  // Every call expects HTTP 200. Callers read the outcome from the envelope's code through
  // code_of.
  EXPECT_EQ(response.status, 200);
  return nlohmann::json::parse(response.body);
}

nlohmann::json HandlerFixture::post(const std::string& path, const nlohmann::json& body,
                                    const std::string& token) {
  // `{}` in a call reads as a JSON null: send an empty body, as the interface does.
  return call(Method::kPost, path, body.is_null() ? std::string() : body.dump(), token);
}

nlohmann::json HandlerFixture::get(const std::string& path,
                                   const std::map<std::string, std::string>& query,
                                   const std::string& token) {
  // GET builds its own request: it has no body or content type, only the query map.
  Request request;
  request.method = Method::kGet;
  request.path = path;
  request.query = query;
  request.bearer = token;
  request.client_address = "127.0.0.1";
  request.host = "127.0.0.1:8080";
  const auto response = dispatcher_->handle(request);
  EXPECT_EQ(response.status, 200);
  return nlohmann::json::parse(response.body);
}

Seeded HandlerFixture::seed_brand(const std::string& store_name, const std::string& mobile) {
  soci::session sql(db_->pool());
  // The brand is written directly, with its administrator's password set to the shared hash of
  // kPassword.
  const auto made = auth::provision_brand(
      sql, db_->dialect(), {store_name, 11, mobile, password_hash(), "店长", true}, now_);
  const auto session =
      create_session(sql, made.account_id, made.store_id, now_, settings_.session_ttl.count());
  return {made.brand_id, made.store_id, made.account_id, session.token};
}

std::int64_t HandlerFixture::add_store(std::int64_t brand_id, const std::string& name) {
  soci::session sql(db_->pool());
  // The store is created under a brand scope, so it belongs to brand_id.
  return store::create_store(sql, TrustedScopes::brand(brand_id), name, std::nullopt, false, now_);
}

Seeded HandlerFixture::add_staff(const Seeded& owner, std::int64_t store_id,
                                 const std::string& mobile,
                                 const std::vector<std::string>& permissions) {
  soci::session sql(db_->pool());
  // The staff account is created under the store's scope within the owner's brand and gets only
  // the given permission keys.
  const auto account = auth::create_account(
      sql, TrustedScopes::store(store_id, owner.brand_id),
      {mobile, "员工", password_hash(), false, false, permissions, false}, now_);
  const auto session = create_session(sql, account, store_id, now_, settings_.session_ttl.count());
  return {owner.brand_id, store_id, account, session.token};
}

std::string HandlerFixture::login(const std::string& mobile, const std::string& password) {
  const auto answer = post("/api/store/auth/login", {{"mobile", mobile}, {"password", password}});
  EXPECT_EQ(code_of(answer), 0) << answer.dump();
  // If the login failed, the token reads as "", so later calls made with it fail visibly too.
  return answer["data"].value("token", "");
}

std::string HandlerFixture::latest_code(const std::string& mobile) {
  std::ifstream in(dir_ / "sms-outbox.jsonl");
  std::string line;
  std::string code;
  // The whole file is read and the last matching code is kept, so the newest message wins. Lines
  // with no code are skipped, and a missing file yields "".
  while (std::getline(in, line)) {
    const auto message = nlohmann::json::parse(line);
    if (message.value("mobile", "") == mobile && message.contains("code")) code = message["code"];
  }
  return code;
}

std::string HandlerFixture::send_code(const std::string& mobile) {
  const auto captcha = get("/api/captcha/get");
  EXPECT_EQ(code_of(captcha), 0) << captcha.dump();
  // The captcha is answered with kCaptcha, which SetUp stored as test_captcha_answer.
  const auto sent =
      get("/api/verify/code",
          {{"mobile", mobile}, {"captcha_key", captcha["data"]["key"]}, {"captcha", kCaptcha}});
  EXPECT_EQ(code_of(sent), 0) << sent.dump();
  return latest_code(mobile);
}

}  // namespace korva::server::testing
