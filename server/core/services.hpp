#pragma once
// What handlers may use besides their request: configuration, the database, the outside
// gateways, the clock. One instance per process, shared by all request threads; every
// member is either immutable or safe to call concurrently.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/settings.hpp"
#include "db/database.hpp"
#include "platform/sms_gateway.hpp"
#include "platform/upload_store.hpp"

namespace korva::server {

std::int64_t system_now();  // Unix seconds

struct Services {
  const Settings& settings;
  Database& db;
  SmsGateway& sms;
  const UploadStore& uploads;
  std::function<std::int64_t()> clock = system_now;
  // When this process last dropped old windows of the rate counts (core/rate_limit).
  std::atomic<std::int64_t> last_rate_purge{0};

  [[nodiscard]] std::int64_t now() const { return clock(); }
};

}  // namespace korva::server
