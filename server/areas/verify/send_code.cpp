/*
 * Issues and checks text-message codes for a mobile. send_code validates the input, spends the
 * picture captcha, applies rate limits counted from earlier verify_codes rows, stores a hash of a
 * new random code and then sends the text. consume later takes the newest live code of the mobile
 * inside a write transaction. It either marks that code used or counts a wrong attempt against it.
 */
#include <spdlog/spdlog.h>

#include "areas/captcha/captcha.hpp"
#include "areas/verify/verify.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/validate.hpp"

namespace korva::server::verify {
namespace {

// The mobile is hashed together with the code, so the same digits sent to two mobiles give
// different hashes.
std::string code_hash(const std::string& mobile, const std::string& code) {
  return sha256_hex(mobile + ":" + code);
}

void check_rate(Ctx& ctx, const std::string& mobile) {
  auto& sql = ctx.db();
  const auto& settings = ctx.settings();
  const std::int64_t now = ctx.now();
  std::int64_t last = 0;
  // MAX over no rows is NULL, which leaves the indicator non-ok and skips the resend check for a
  // mobile's first code.
  soci::indicator last_ind = soci::i_null;
  sql << "SELECT MAX(created_at) FROM verify_codes WHERE mobile = :m", soci::use(mobile),
      soci::into(last, last_ind);
  if (last_ind == soci::i_ok && last + settings.code_resend_interval.count() > now) {
    // Example: with a 60-second interval and the last code sent 20 seconds ago, the wait is last +
    // 60 − now = 40.
    const auto wait = last + settings.code_resend_interval.count() - now;
    throw too_many("验证码发送过于频繁，请 " + std::to_string(wait) + " 秒后再试");
  }
  // This is a rolling 24-hour window, not a calendar day.
  const std::int64_t day_ago = now - std::int64_t{24} * 3600;
  long long today = 0;
  sql << "SELECT COUNT(*) FROM verify_codes WHERE mobile = :m AND created_at > :t",
      soci::use(mobile), soci::use(day_ago), soci::into(today);
  // The check uses >=, so with a limit of 5 the sixth request within 24 hours is refused.
  if (today >= settings.codes_per_mobile_day)
    throw too_many("该手机号今天获取验证码的次数已达上限");
  const std::int64_t hour_ago = now - 3600;
  long long from_address = 0;
  // This limit counts codes from the client address over the last hour, whatever mobile they were
  // for.
  sql << "SELECT COUNT(*) FROM verify_codes WHERE client_address = :a AND created_at > :t",
      soci::use(ctx.request().client_address), soci::use(hour_ago), soci::into(from_address);
  if (from_address >= settings.codes_per_address_hour)
    throw too_many("获取验证码过于频繁，请稍后再试");
}

}  // namespace

nlohmann::json send_code(Ctx& ctx) {
  const auto mobile = required_mobile(ctx.in());
  const auto key =
      ctx.in().required_text("captcha_key", TextRule{.max_chars = 64, .label = "图形验证码"});
  const auto answer =
      ctx.in().required_text("captcha", TextRule{.max_chars = 8, .label = "图形验证码"});
  captcha::consume(ctx, key, answer);
  check_rate(ctx, mobile);

  const std::string code = random_digits(kCodeLength);
  const std::string hash = code_hash(mobile, code);
  const std::int64_t now = ctx.now();
  const std::int64_t expires = now + ctx.settings().code_ttl.count();
  // Only the hash is stored. The row is written before the text goes out.
  ctx.db()
      << "INSERT INTO verify_codes (mobile, client_address, code_hash, created_at, expires_at) "
         "VALUES (:m, :a, :h, :c, :e)",
      soci::use(mobile), soci::use(ctx.request().client_address), soci::use(hash), soci::use(now),
      soci::use(expires);

  // This is integer division: a TTL of 300 s gives "5" and 90 s gives "1".
  const auto minutes = std::to_string(ctx.settings().code_ttl.count() / 60);
  SmsMessage message{
      mobile,
      "verify_code",
      "【柯沃掌柜】您的验证码是 " + code + "，" + minutes + " 分钟内有效，请勿告诉他人。",
      {{"code", code}}};
  if (const auto sent = ctx.services.sms.send(message); !sent) {
    // The log shows only the first three characters and those from index 7 on, hiding the middle
    // of the number.
    spdlog::error("verify code for {}****{}: {}", mobile.substr(0, 3), mobile.substr(7),
                  sent.error());
    throw unavailable("短信发送失败，请稍后再试");
  }
  // A null body answers success with no data.
  return nullptr;
}

void consume(Ctx& ctx, const std::string& mobile, const std::string& code) {
  auto& sql = ctx.db();
  const std::int64_t now = ctx.now();
  std::int64_t id = 0;
  std::string stored;
  int attempts = 0;
  bool matched = false;
  {
    // Reading the code and updating it happen in one write transaction, so two concurrent tries
    // see the attempt count in turn.
    WriteTx tx(sql, ctx.dialect());
    // Older unused codes of the same mobile are never considered. id breaks ties between codes
    // created in the same second.
    sql << "SELECT id, code_hash, attempts FROM verify_codes WHERE mobile = :m AND used_at IS NULL "
           "AND expires_at > :now ORDER BY created_at DESC, id DESC LIMIT 1",
        soci::use(mobile), soci::use(now), soci::into(id), soci::into(stored), soci::into(attempts);
    if (!sql.got_data()) throw refused("短信验证码已失效，请重新获取");
    // Once attempts reach the limit the code is refused even if correct. With a limit of 5, the
    // sixth try fails.
    if (attempts >= ctx.settings().code_max_attempts)
      throw refused("短信验证码错误次数过多，请重新获取");
    matched = code_hash(mobile, code) == stored;
    if (matched) {
      sql << "UPDATE verify_codes SET used_at = :t WHERE id = :id", soci::use(now), soci::use(id);
    } else {
      sql << "UPDATE verify_codes SET attempts = attempts + 1 WHERE id = :id", soci::use(id);
    }
    tx.commit();
  }
  // The throw comes after the commit, so a wrong code's attempts + 1 is kept rather than lost with
  // the error.
  if (!matched) throw refused("短信验证码错误");
}

}  // namespace korva::server::verify
