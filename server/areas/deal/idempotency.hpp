#pragma once
// Submissions by Idempotency-Key: the first submission with a key claims it in its own
// transaction and stores its answer there; a repeat within 24 hours gets that answer and
// writes nothing. On PostgreSQL a repeat arriving while the first is still open waits for it
// (the key's unique index), on SQLite writes are serial anyway.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::deal {

inline constexpr std::int64_t kKeyLifetime = 24 * 3600;

// 8–64 letters, digits and '-' (a UUID); throws invalid otherwise. "" stays "" (no key).
std::string checked_key(std::string_view key);

// Removes the store's expired keys and claims `key` for a request whose body hashes to `hash`.
// Answers the stored answer when the key was used already (conflict 409 for another body).
std::optional<nlohmann::json> claim_key(WriteTx& tx, const StoreScope& store,
                                        const std::string& key, const std::string& hash,
                                        std::int64_t now);

// Stores the answer of the submission that claimed the key.
void finish_key(WriteTx& tx, const StoreScope& store, const std::string& key, std::int64_t order_id,
                const nlohmann::json& answer);

}  // namespace korva::server::deal
