#include "core/session_store.hpp"

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/crypto.hpp"

namespace korva::server {
namespace {

// Resolved sessions by token hash, each trusted for kFresh of real time.
class SessionCache {
 public:
  static constexpr auto kFresh = std::chrono::seconds(2);
  static constexpr std::size_t kMaxEntries = 20000;

  std::optional<CallerData> find(const std::string& hash, std::int64_t now,
                                 std::int64_t ttl_seconds) {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(hash);
    if (it == entries_.end()) return std::nullopt;
    const auto& entry = it->second;
    // Stale, expired, or due for renewal: ask the database.
    if (std::chrono::steady_clock::now() - entry.stored > kFresh || entry.expires_at <= now ||
        entry.expires_at - now < ttl_seconds / 2) {
      entries_.erase(it);
      return std::nullopt;
    }
    return entry.data;
  }

  void store(const std::string& hash, const CallerData& data, std::int64_t expires_at) {
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.insert_or_assign(hash, Entry{data, expires_at, std::chrono::steady_clock::now()});
  }

  template <typename Match>
  void forget_if(Match&& match) {
    const std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = match(it->second.data) ? entries_.erase(it) : std::next(it);
    }
  }

 private:
  struct Entry {
    CallerData data;
    std::int64_t expires_at;
    std::chrono::steady_clock::time_point stored;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

SessionCache& cache() {
  static SessionCache instance;
  return instance;
}

std::vector<std::string> permissions_of(const std::string& stored) {
  std::vector<std::string> out;
  const auto parsed = nlohmann::json::parse(stored, nullptr, false);
  if (!parsed.is_array()) return out;
  for (const auto& key : parsed) {
    if (key.is_string()) out.push_back(key.get<std::string>());
  }
  return out;
}

}  // namespace

NewSession create_session(soci::session& sql, std::int64_t account_id, std::int64_t store_id,
                          std::int64_t now, std::int64_t ttl_seconds) {
  NewSession session;
  session.token = random_token();
  const std::string hash = sha256_hex(session.token);
  const std::int64_t expires = now + ttl_seconds;
  sql << "INSERT INTO sessions (token_hash, account_id, store_id, created_at, expires_at) "
         "VALUES (:h, :a, :s, :c, :e) RETURNING id",
      soci::use(hash), soci::use(account_id), soci::use(store_id), soci::use(now),
      soci::use(expires), soci::into(session.session_id);
  return session;
}

std::optional<Caller> resolve_session(soci::session& sql, const std::string& token,
                                      std::int64_t now, std::int64_t ttl_seconds) {
  if (token.empty() || token.size() > 128) return std::nullopt;
  const std::string hash = sha256_hex(token);
  if (auto cached = cache().find(hash, now, ttl_seconds)) return Caller(std::move(*cached));
  CallerData data;
  std::int64_t expires_at = 0;
  int status = 0;
  int is_admin = 0;
  int is_brand_admin = 0;
  std::int64_t home_brand = 0;
  std::string permissions;
  soci::indicator mobile_ind = soci::i_ok;
  sql << "SELECT s.id, s.account_id, s.store_id, s.expires_at, a.store_id, a.mobile, a.status, "
         "a.is_admin, a.is_brand_admin, a.permissions, cur.brand_id, cur.timezone, home.brand_id "
         "FROM sessions s JOIN accounts a ON a.id = s.account_id "
         "JOIN stores cur ON cur.id = s.store_id JOIN stores home ON home.id = a.store_id "
         "WHERE s.token_hash = :h AND s.revoked_at IS NULL",
      soci::use(hash), soci::into(data.session_id), soci::into(data.account_id),
      soci::into(data.store_id), soci::into(expires_at), soci::into(data.home_store_id),
      soci::into(data.mobile, mobile_ind), soci::into(status), soci::into(is_admin),
      soci::into(is_brand_admin), soci::into(permissions), soci::into(data.brand_id),
      soci::into(data.timezone), soci::into(home_brand);
  if (!sql.got_data() || expires_at <= now || status != 1) return std::nullopt;
  // A session may only sit in a store of its account's own brand.
  if (home_brand != data.brand_id) return std::nullopt;
  if (data.store_id != data.home_store_id && is_brand_admin == 0) return std::nullopt;
  data.is_admin = is_admin != 0 || is_brand_admin != 0;
  data.is_brand_admin = is_brand_admin != 0;
  data.permissions = data.is_admin ? std::vector<std::string>{"*"} : permissions_of(permissions);
  if (expires_at - now < ttl_seconds / 2) {
    expires_at = now + ttl_seconds;
    sql << "UPDATE sessions SET expires_at = :e WHERE id = :id", soci::use(expires_at),
        soci::use(data.session_id);
  }
  cache().store(hash, data, expires_at);
  return Caller(std::move(data));
}

void revoke_session(soci::session& sql, std::int64_t session_id, std::int64_t now) {
  sql << "UPDATE sessions SET revoked_at = :t WHERE id = :id AND revoked_at IS NULL",
      soci::use(now), soci::use(session_id);
  cache().forget_if([&](const CallerData& data) { return data.session_id == session_id; });
}

void revoke_account_sessions(soci::session& sql, std::int64_t account_id, std::int64_t now,
                             std::optional<std::int64_t> keep) {
  const std::int64_t kept = keep.value_or(0);
  sql << "UPDATE sessions SET revoked_at = :t WHERE account_id = :a AND id <> :k AND revoked_at IS "
         "NULL",
      soci::use(now), soci::use(account_id), soci::use(kept);
  forget_account(account_id);
}

void move_session_to_store(soci::session& sql, std::int64_t session_id, std::int64_t store_id) {
  sql << "UPDATE sessions SET store_id = :s WHERE id = :id", soci::use(store_id),
      soci::use(session_id);
  cache().forget_if([&](const CallerData& data) { return data.session_id == session_id; });
}

void forget_account(std::int64_t account_id) {
  cache().forget_if([&](const CallerData& data) { return data.account_id == account_id; });
}

}  // namespace korva::server
