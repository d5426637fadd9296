/*
 * Checks client idempotency keys and records them per store in deal_idempotency, so that a keyed
 * deal submission is written once. claim_key runs inside the write transaction before the order is
 * written. It purges the store's keys older than kKeyLifetime, then tries to insert the key
 * together with the request hash. When that insert lands, the caller goes on and later calls
 * finish_key in the same transaction to store the order id and the JSON answer. When the key
 * already exists, claim_key returns the stored answer or throws a conflict.
 */
#include "areas/deal/idempotency.hpp"

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::deal {

std::string checked_key(std::string_view key) {
  // An empty key means the request carries none; the empty result lets the caller skip claiming.
  if (key.empty()) return {};
  // The length is checked first and the loop only keeps ok false once any rule fails, so "abc-1"
  // is refused on length even though every character is allowed.
  bool ok = key.size() >= 8 && key.size() <= 64;
  for (const char c : key) {
    ok = ok &&
         ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-');
  }
  if (!ok) throw invalid("Idempotency-Key 格式无效");
  return std::string(key);
}

std::optional<nlohmann::json> claim_key(WriteTx& tx, const StoreScope& store,
                                        const std::string& key, const std::string& hash,
                                        std::int64_t now) {
  const auto store_id = store.store_id();
  // The purge covers this store only and runs before the insert, so an expired key with the same
  // value is deleted and can be claimed again.
  const std::int64_t cutoff = now - kKeyLifetime;
  tx.sql() << "DELETE FROM deal_idempotency WHERE store_id = :store AND created_at < :cutoff",
      soci::use(store_id, "store"), soci::use(cutoff, "cutoff");
  std::int64_t id = 0;
  // With ON CONFLICT DO NOTHING, RETURNING yields a row only when this call inserted the key; an
  // existing key yields no row.
  tx.sql() << "INSERT INTO deal_idempotency (store_id, idem_key, request_hash, created_at) "
              "VALUES (:store, :key, :hash, :now) ON CONFLICT (store_id, idem_key) DO NOTHING "
              "RETURNING id",
      soci::use(store_id, "store"), soci::use(key, "key"), soci::use(hash, "hash"),
      soci::use(now, "now"), soci::into(id);
  // got_data is true only for a fresh insert: this call owns the key and the caller proceeds to
  // write the deal.
  if (tx.sql().got_data()) return std::nullopt;
  soci::row row;
  tx.sql() << "SELECT request_hash, answer FROM deal_idempotency WHERE store_id = :store AND "
              "idem_key = :key",
      soci::use(store_id, "store"), soci::use(key, "key"), soci::into(row);
  const RowReader r(row);
  // A missing row or a NULL answer means the submission that claimed the key has not stored its
  // answer through finish_key yet.
  if (!tx.sql().got_data() || r.is_null(1)) throw conflict("该笔交易正在处理，请稍后在订单中查看");
  // The same key with a different body hash is refused rather than answered.
  if (r.text(0) != hash) throw conflict("该请求已提交过其他内容");
  // Parsing with exceptions off turns unreadable stored text into a discarded value, which is
  // answered as still in progress.
  auto answer = nlohmann::json::parse(r.text(1), nullptr, false);
  if (answer.is_discarded()) throw conflict("该笔交易正在处理，请稍后在订单中查看");
  return answer;
}

void finish_key(WriteTx& tx, const StoreScope& store, const std::string& key, std::int64_t order_id,
                const nlohmann::json& answer) {
  const auto store_id = store.store_id();
  // The answer is stored as JSON text; claim_key parses it back for repeats.
  const auto text = answer.dump();
  tx.sql() << "UPDATE deal_idempotency SET order_id = :order_id, answer = :answer "
              "WHERE store_id = :store AND idem_key = :key",
      soci::use(order_id, "order_id"), soci::use(text, "answer"), soci::use(store_id, "store"),
      soci::use(key, "key");
}

}  // namespace korva::server::deal
