#pragma once
// Runs requests through the real route table and dispatcher on a fresh SQLite file, without
// sockets. The clock is the fixture's own (advance() moves it), so expiry and rate limits are
// tested without sleeping.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/dispatcher.hpp"
#include "core/route.hpp"
#include "core/services.hpp"

namespace korva::server::testing {

struct Seeded {
  std::int64_t brand_id = 0;
  std::int64_t store_id = 0;
  std::int64_t account_id = 0;
  std::string token;
};

class HandlerFixture : public ::testing::Test {
 public:
  static constexpr const char* kPassword = "secret-123";
  static constexpr const char* kCaptcha = "4321";

 protected:
  void SetUp() override;
  void TearDown() override;

  // Hook for settings that must be in place before the routes are built.
  virtual void configure(Settings& /*settings*/) {}
  // Hook for routes that only tests need.
  virtual void extra_routes(RouteTable& /*routes*/) {}

  // The envelope of one request.
  nlohmann::json call(Method method, const std::string& path, const std::string& body = {},
                      const std::string& token = {},
                      const std::string& content_type = "application/json");
  nlohmann::json post(const std::string& path,
                      const nlohmann::json& body = nlohmann::json::object(),
                      const std::string& token = {});
  nlohmann::json get(const std::string& path, const std::map<std::string, std::string>& query = {},
                     const std::string& token = {});

  // A brand with its main store and brand administrator (password kPassword), signed in.
  Seeded seed_brand(const std::string& store_name, const std::string& mobile);
  // Another store of the brand.
  std::int64_t add_store(std::int64_t brand_id, const std::string& name);
  // A staff account of `store_id` with the given keys, signed in.
  Seeded add_staff(const Seeded& owner, std::int64_t store_id, const std::string& mobile,
                   const std::vector<std::string>& permissions);
  std::string login(const std::string& mobile, const std::string& password);
  // The code of the newest message to `mobile` in the SMS outbox.
  std::string latest_code(const std::string& mobile);
  // Sends a text code to `mobile` through a captcha (the test answer) and answers the code.
  std::string send_code(const std::string& mobile);

  void advance(std::int64_t seconds) { now_ += seconds; }
  std::int64_t now() const { return now_; }

  Settings settings_;
  std::filesystem::path dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<OutboxSmsGateway> sms_;
  std::unique_ptr<UploadStore> uploads_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<RouteTable> routes_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::int64_t now_ = 1'750'000'000;  // 2025-06-15 23:06:40 in Shanghai
};

// code of an envelope, with its message on failure for readable assertions.
inline int code_of(const nlohmann::json& envelope) { return envelope.at("code").get<int>(); }

}  // namespace korva::server::testing
