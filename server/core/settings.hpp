#pragma once
// Configuration of one server process: data, not code. Filled from the command line
// (see server/README.md for each option) and read by handlers through Services.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::server {

struct Settings {
  std::filesystem::path data_dir = ".";
  std::string public_url;  // base of absolute URLs of uploads; else they answer paths

  std::chrono::seconds session_ttl{std::chrono::hours{24 * 7}};

  int login_max_failures = 5;  // failures in a row before the mobile is locked
  std::chrono::seconds login_lock{std::chrono::minutes{15}};

  std::chrono::seconds captcha_ttl{std::chrono::minutes{5}};
  std::optional<std::string> test_captcha_answer;  // tests only: every captcha has this answer

  std::chrono::seconds code_ttl{std::chrono::minutes{10}};
  std::chrono::seconds code_resend_interval{std::chrono::seconds{60}};
  int code_max_attempts = 5;  // wrong entries before a code is void
  int codes_per_mobile_day = 10;
  int codes_per_address_hour = 30;
  int captchas_per_address_hour = 120;
  int code_checks_per_address_hour = 30;  // register and reset-password tries
  // Member searches by a whole mobile per account and hour, for callers who may not see
  // mobiles (the only way they can find a member by mobile).
  int mobile_lookups_per_account_hour = 300;

  std::size_t max_json_bytes = std::size_t{1} << 20;
  std::size_t max_upload_bytes = std::size_t{5} << 20;

  std::string contact_image;  // URL or data URL of the customer-service contact picture
  std::string contact_qr_text =
      "https://korva.example/service";  // drawn as a QR code when no picture is set

  // The member-facing page that binds a member to the shop's messaging account; the member
  // QR code carries it with the store, the member and the member's binding token.
  std::string member_bind_url = "https://korva.example/member/bind";
  // The staff-facing page that binds a staff member to that account, likewise.
  std::string staff_bind_url = "https://korva.example/staff/bind";

  // The member-facing page that claims a coupon; the promotion code carries it with the
  // store, the coupon and the coupon's claim token.
  std::string coupon_claim_url = "https://korva.example/coupon/claim";

  bool bench_echo = false;  // offers POST /api/common/echo for the benchmark
};

}  // namespace korva::server
