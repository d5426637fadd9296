#pragma once
// Login sessions. The client holds a random 256-bit token; the database keeps only its
// SHA-256. A session lives `session_ttl` from its last renewal: a session used after half
// of its lifetime is extended, so an account in daily use stays signed in while an idle one
// expires. Revoked sessions stay revoked.
//
// Resolved sessions are kept in memory for up to two seconds, so a busy client does not
// cost a database read per request. Revoking, moving or re-keying a session through this
// file forgets it at once in this process; other server processes on the same database see
// the change within those two seconds. Code that changes an account's status, permissions,
// store or password elsewhere calls forget_account().
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/caller.hpp"

namespace korva::server {

struct NewSession {
  std::string token;  // hand to the client once; never logged or stored
  std::int64_t session_id = 0;
};

NewSession create_session(soci::session& sql, std::int64_t account_id, std::int64_t store_id,
                          std::int64_t now, std::int64_t ttl_seconds);

// The caller behind a token, or nullopt when the token is unknown, revoked, expired, or its
// account is no longer active.
std::optional<Caller> resolve_session(soci::session& sql, const std::string& token,
                                      std::int64_t now, std::int64_t ttl_seconds);

void revoke_session(soci::session& sql, std::int64_t session_id, std::int64_t now);
// Every session of the account, except `keep` when given.
void revoke_account_sessions(soci::session& sql, std::int64_t account_id, std::int64_t now,
                             std::optional<std::int64_t> keep = std::nullopt);
void move_session_to_store(soci::session& sql, std::int64_t session_id, std::int64_t store_id);

// Drops the remembered sessions of an account, so its next request reads the database.
void forget_account(std::int64_t account_id);

}  // namespace korva::server
