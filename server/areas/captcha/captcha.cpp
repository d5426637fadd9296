/*
 * Issues picture captchas and checks each one once. get stores only a hash of the random key and a
 * key-bound hash of the case-folded answer, and returns the raw key with the picture. consume
 * finds the row by the key's hash, deletes it, and only then compares the answers.
 */
#include "areas/captcha/captcha.hpp"

#include <spdlog/spdlog.h>

#include "areas/captcha/captcha_image.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/fields.hpp"
#include "core/rate_limit.hpp"
#include "platform/png.hpp"

namespace korva::server::captcha {
namespace {

// Answers are compared without regard to case or surrounding spaces.
std::string answer_hash(const std::string& key, const std::string& answer) {
  std::string folded = trim(answer);
  for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Mixing in the key makes the stored hash differ between captchas that have the same answer.
  return sha256_hex(key + ":" + folded);
}

}  // namespace

nlohmann::json get(Ctx& ctx) {
  take_rate(ctx, RateRule{"captcha", ctx.settings().captchas_per_address_hour, 3600},
            ctx.request().client_address, "获取图形验证码过于频繁，请稍后再试");
  // A configured test answer replaces the four random digits.
  const std::string answer = ctx.settings().test_captcha_answer.value_or(random_digits(4));
  auto png = render_digits(answer);
  if (!png) throw ApiError(ErrorCode::kInternal, png.error());
  const std::string key = random_hex(16);
  const std::string key_hash = sha256_hex(key);
  const std::string stored_answer = answer_hash(key, answer);
  const std::int64_t now = ctx.now();
  const std::int64_t expires = now + ctx.settings().captcha_ttl.count();
  auto& sql = ctx.db();
  // Expired captchas are pruned each time a new one is issued.
  sql << "DELETE FROM captchas WHERE expires_at < :now", soci::use(now);
  sql << "INSERT INTO captchas (key_hash, answer_hash, expires_at) VALUES (:k, :a, :e)",
      soci::use(key_hash), soci::use(stored_answer), soci::use(expires);
  return {{"img", data_url("image/png", *png)}, {"key", key}};
}

void consume(Ctx& ctx, const std::string& key, const std::string& answer) {
  const std::string key_hash = sha256_hex(key);
  auto& sql = ctx.db();
  std::string stored;
  std::int64_t expires = 0;
  {
    WriteTx tx(sql, ctx.dialect());
    sql << "SELECT answer_hash, expires_at FROM captchas WHERE key_hash = :k", soci::use(key_hash),
        soci::into(stored), soci::into(expires);
    const bool found = sql.got_data();
    // The row is deleted in the same transaction that read it, so a key is spent on its first
    // check, whatever the answer.
    if (found) sql << "DELETE FROM captchas WHERE key_hash = :k", soci::use(key_hash);
    tx.commit();
    // Expiry is checked after the commit, so an expired captcha is removed as well.
    if (!found || expires < ctx.now()) throw refused("图形验证码已失效，请刷新后重试");
  }
  if (answer_hash(key, answer) != stored) throw refused("图形验证码错误");
}

}  // namespace korva::server::captcha
