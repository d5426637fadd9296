#pragma once
// What a handler sees: its decoded input, the caller and the scopes the route allows, the
// services, and one database connection leased for the whole request.
#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

#include "core/caller.hpp"
#include "core/fields.hpp"
#include "core/request.hpp"
#include "core/route.hpp"
#include "core/services.hpp"

namespace korva::server {

class Ctx {
 public:
  Ctx(Services& services, const Request& request, const Route& route);
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  Services& services;

  [[nodiscard]] const Request& request() const { return request_; }
  [[nodiscard]] const Settings& settings() const { return services.settings; }
  [[nodiscard]] std::int64_t now() const { return now_; }

  // The JSON body of a POST, the query of a GET.
  [[nodiscard]] const Fields& in() const { return *input_; }
  [[nodiscard]] const std::vector<UploadedFile>& files() const { return files_; }

  // The signed-in caller; on public routes only when the request carried a valid token.
  [[nodiscard]] const Caller& caller() const;
  const Caller* optional_caller();

  // Tenancy: kStore routes get both scopes, kBrand routes only the brand's.
  [[nodiscard]] StoreScope store() const;
  [[nodiscard]] BrandScope brand() const;

  // "YYYY-MM-DD HH:mm:ss" in the current store's time zone.
  [[nodiscard]] std::string local_time(std::int64_t unix_seconds) const;

  soci::session& db();
  [[nodiscard]] Dialect dialect() const { return services.db.dialect(); }

  // On routes declared with `file`: the answer is this file, outside the envelope.
  void send_file(std::string content_type, std::string bytes,
                 std::vector<std::pair<std::string, std::string>> headers = {});

 private:
  friend class Dispatcher;

  const Request& request_;
  const Route& route_;
  std::int64_t now_;
  std::optional<Fields> input_;
  std::vector<UploadedFile> files_;
  std::optional<Caller> caller_;
  bool caller_looked_up_ = false;
  std::optional<soci::session> db_;
  std::optional<Response> file_;
};

}  // namespace korva::server
