// korva-server: the store API server and its maintenance commands.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "cli/commands.hpp"
#include "cli/config_file.hpp"
#include "core/crypto.hpp"

namespace {

using korva::server::cli::DbOptions;

// The configuration file of every subcommand (one is run at a time).
std::string g_config_file;

// Every subcommand gets these three options; each binds its --config to the one shared
// g_config_file, so after parsing it holds the file of the subcommand that ran.
// capture_default_str shows the data directory's preset value in the help.
void add_db_options(CLI::App& command, DbOptions& db) {
  command.add_option("--config", g_config_file,
                     "Configuration file of key = value lines named like the options "
                     "(e.g. /etc/korva/server.conf); the command line wins over it");
  command
      .add_option("--data-dir", db.data_dir, "Data directory (SQLite file, uploads, SMS outbox)")
      ->capture_default_str();
  command.add_option("--db", db.db_url,
                     "Database: sqlite:PATH or postgresql://USER@HOST:PORT/DB (default: SQLite "
                     "file korva.db in the data directory)");
}

// Used by both complete_password and the help text, which therefore name the same variable.
constexpr const char* kPasswordEnv = "KORVA_PASSWORD";

// The password of a new account: --password (which other users of the machine can read in
// the process list while the command runs), else the environment variable, or with
// --password-stdin the first line of the standard input.
void add_password_options(CLI::App& command, std::string& password, bool& from_stdin,
                          const std::string& whose) {
  auto* option = command.add_option(
      "--password", password,
      whose + "; without it the environment variable " + std::string(kPasswordEnv) +
          " is read (the command line is visible to other users: prefer the "
          "variable or --password-stdin)");
  // excludes makes giving both --password and --password-stdin a parse error; the environment
  // variable is not excluded, and it is only consulted when neither is given.
  command
      .add_flag("--password-stdin", from_stdin,
                "Read the password from the first line of standard input")
      ->excludes(option);
}

// Fills `password` from standard input or the environment; false (with a message) when
// there is none.
bool complete_password(std::string& password, bool from_stdin) {
  // Only the first line is read, so the password can be piped in; a trailing carriage return is
  // dropped, so a CRLF line "secret\r\n" yields "secret".
  if (from_stdin) {
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else if (password.empty()) {
    // An empty --password counts as absent, so --password "" also falls back to the variable.
    if (const char* value = std::getenv(kPasswordEnv)) password = value;
  }
  // An empty result from any source, such as an empty stdin line or a set but empty variable, is
  // refused; main then exits 2.
  if (password.empty()) {
    std::cerr << "no password: give --password, the environment variable " << kPasswordEnv
              << " or --password-stdin\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace cli = korva::server::cli;
  spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
  // libsodium has to start before any command hashes a password, so this runs ahead of parsing;
  // failure ends the program with 1.
  if (!korva::server::crypto_init()) {
    spdlog::critical("libsodium failed to start");
    return 1;
  }

  CLI::App app{"korva-server: the 柯沃掌柜 store API server"};
  // Exactly one subcommand: parsing fails without it, and the configuration step below takes
  // get_subcommands().front() as the one that ran.
  app.require_subcommand(1);
  // Bound to app itself, so on the command line it comes before the subcommand name; the file's
  // value for it arrives in the `global` list for that reason.
  std::string log_level = "info";
  app.add_option("--log-level", log_level, "trace, debug (one line per request), info, warn, error")
      ->capture_default_str();

  cli::ServeOptions serve;
  auto* serve_cmd = app.add_subcommand("serve", "Run the API server (applies migrations first)");
  add_db_options(*serve_cmd, serve.db);
  serve_cmd->add_option("--listen", serve.listen, "Address to listen on, HOST:PORT")
      ->capture_default_str();
  serve_cmd->add_option("--threads", serve.threads,
                        "Request threads (default: one per core, at least 2)");
  serve_cmd->add_option(
      "--cors-origin", serve.cors_origins,
      "Extra allowed browser origin (repeatable); app://localhost and the server's own origin "
      "are always allowed");
  serve_cmd->add_option("--max-connections", serve.max_connections,
                        "Connections open at once; more wait to be accepted (default: half of "
                        "what the open-file limit leaves after the server's own files, at most "
                        "4096)");
  serve_cmd->add_option("--web-root", serve.web_root, "Folder of the built interface, served at /");
  serve_cmd->add_option("--content-security-policy", serve.content_security_policy,
                        "Content-Security-Policy sent with the interface (default: its own "
                        "scripts only, no framing)");
  serve_cmd->add_option("--update-root", serve.update_root,
                        "Folder of update files, served under /desktop/");
  serve_cmd->add_option(
      "--public-url", serve.settings.public_url,
      "Base address put before the paths of uploads (default: none; uploads answer "
      "\"/uploads/…\" paths)");
  // Added without a variable: the value is read after parsing, only when given, and turned into
  // std::chrono::seconds; lock and resend below work the same way.
  auto* ttl = serve_cmd->add_option("--session-ttl",
                                    "Seconds a session lives without use (default 604800)");
  serve_cmd->add_option("--test-captcha-answer", serve.settings.test_captcha_answer,
                        "TESTS ONLY: every captcha's answer is this text");
  serve_cmd
      ->add_option("--login-max-failures", serve.settings.login_max_failures,
                   "Wrong passwords in a row before a mobile is locked")
      ->capture_default_str();
  auto* lock =
      serve_cmd->add_option("--login-lock-seconds", "Seconds a mobile stays locked (default 900)");
  auto* resend = serve_cmd->add_option("--code-resend-seconds",
                                       "Seconds between two codes to one mobile (default 60)");
  serve_cmd->add_option("--codes-per-mobile-day", serve.settings.codes_per_mobile_day)
      ->capture_default_str();
  serve_cmd->add_option("--codes-per-address-hour", serve.settings.codes_per_address_hour)
      ->capture_default_str();
  serve_cmd
      ->add_option("--captchas-per-address-hour", serve.settings.captchas_per_address_hour,
                   "Picture captchas one client address may fetch per hour")
      ->capture_default_str();
  serve_cmd
      ->add_option("--code-checks-per-address-hour", serve.settings.code_checks_per_address_hour,
                   "Register and reset-password tries per client address per hour")
      ->capture_default_str();
  serve_cmd
      ->add_option("--mobile-lookups-per-account-hour",
                   serve.settings.mobile_lookups_per_account_hour,
                   "Member searches by a whole mobile per account per hour, for accounts "
                   "without member:phone")
      ->capture_default_str();
  serve_cmd->add_option("--max-json-kb", serve.max_json_kb, "Largest JSON body")
      ->capture_default_str();
  serve_cmd->add_option("--max-upload-kb", serve.max_upload_kb, "Largest uploaded file")
      ->capture_default_str();
  serve_cmd->add_option("--contact-image", serve.settings.contact_image,
                        "URL of the customer-service contact picture");
  serve_cmd
      ->add_option("--contact-qr-text", serve.settings.contact_qr_text,
                   "Text drawn as a QR code when no contact picture is given")
      ->capture_default_str();
  serve_cmd
      ->add_option("--member-bind-url", serve.settings.member_bind_url,
                   "Page members open to bind their card (drawn as the member QR code)")
      ->capture_default_str();
  serve_cmd
      ->add_option("--staff-bind-url", serve.settings.staff_bind_url,
                   "Page staff open to bind their account (drawn as the staff QR code)")
      ->capture_default_str();
  serve_cmd
      ->add_option("--coupon-claim-url", serve.settings.coupon_claim_url,
                   "Page members open to claim a coupon (drawn as the coupon promotion code)")
      ->capture_default_str();
  serve_cmd->add_flag("--bench-echo", serve.settings.bench_echo,
                      "Offer POST /api/common/echo (benchmarks)");

  DbOptions migrate;
  auto* migrate_cmd = app.add_subcommand("migrate", "Create or upgrade the database");
  add_db_options(*migrate_cmd, migrate);

  cli::SeedOptions seed;
  auto* seed_cmd = app.add_subcommand("seed-demo",
                                      "Add the demo brand: two stores, an administrator "
                                      "(13800000000) and a cashier (13800000001)");
  add_db_options(*seed_cmd, seed.db);
  bool seed_password_stdin = false;
  add_password_options(*seed_cmd, seed.password, seed_password_stdin,
                       "Password of both demo accounts");

  cli::CreateStoreOptions create;
  auto* create_cmd = app.add_subcommand("create-store",
                                        "Add a brand with its main store and administrator, or a "
                                        "branch store (--branch-of); prints the store id");
  add_db_options(*create_cmd, create.db);
  create_cmd->add_option("--name", create.name, "Store name")->required();
  create_cmd->add_option("--mobile", create.mobile, "Administrator's mobile (the login)")
      ->required();
  bool create_password_stdin = false;
  add_password_options(*create_cmd, create.password, create_password_stdin,
                       "Administrator's password");
  create_cmd->add_option("--industry-id", create.industry_id, "Store type")->capture_default_str();
  create_cmd->add_option("--branch-of", create.branch_of,
                         "Id of a store whose brand gets the new branch");

  cli::BackupOptions backup;
  auto* backup_cmd = app.add_subcommand(
      "backup",
      "Write the SQLite database (a consistent copy, taken while servers run) and the uploads "
      "to one archive");
  add_db_options(*backup_cmd, backup.db);
  auto* backup_to = backup_cmd->add_option("--to", backup.to, "Archive to write (must not exist)");
  auto* backup_dir = backup_cmd->add_option(
      "--to-dir", backup.to_dir, "Folder for a dated archive korva-backup-YYYYMMDD-HHMMSS.zip");
  // --to and --to-dir may not both be given, but neither is required; the check that one of them
  // is given comes after parsing.
  backup_to->excludes(backup_dir);
  backup_cmd->add_option(
      "--keep", backup.keep,
      "With --to-dir: keep the newest N dated archives there, remove older ones (0: all)");

  cli::RestoreOptions restore;
  auto* restore_cmd = app.add_subcommand(
      "restore",
      "Put a backup archive in place of the database and uploads (stop the server first), "
      "then run the integrity check");
  add_db_options(*restore_cmd, restore.db);
  restore_cmd->add_option("--from", restore.from, "Archive written by backup")->required();
  restore_cmd->add_flag("--force", restore.force,
                        "Replace a database that holds stores, or existing uploads (they are "
                        "moved to <data-dir>/before-restore-YYYYMMDD-HHMMSS)");

  DbOptions check;
  auto* check_cmd = app.add_subcommand(
      "check", "Integrity check: every ledger sums to its figure (SQLite: and the file is sound)");
  add_db_options(*check_cmd, check);

  // Parsed twice when a configuration file is named: its settings are added as arguments for
  // what the command line left unset.
  const std::vector<std::string> given(argv + 1, argv + argc);
  // CLI11's vector overload of parse takes the arguments in reverse order, consuming them from the
  // back, so each call reverses its own copy.
  const auto parse = [&app](std::vector<std::string> args) {
    std::reverse(args.begin(), args.end());
    app.parse(args);
  };
  try {
    // The first parse learns the subcommand and --config; without a configuration file it is the
    // only parse.
    parse(given);
    if (!g_config_file.empty()) {
      // config_arguments sees which options this first parse set, so it adds only the rest, which
      // keeps the command line ahead of the file.
      const auto extra = cli::config_arguments(g_config_file, app, *app.get_subcommands().front());
      if (!extra) {
        // A configuration file that cannot be used, such as one with a key no subcommand knows,
        // exits 2 like a parse error.
        std::cerr << extra.error() << "\n";
        return 2;
      }
      // Order matters: app's own options go before everything in `given`, so ahead of the
      // subcommand name, and the command's options go after it, where CLI11 assigns them to the
      // subcommand. With given = serve --config f and a file setting log-level and threads, the
      // result is the log-level arguments, then serve --config f, then the threads arguments.
      std::vector<std::string> args = extra->global;
      args.insert(args.end(), given.begin(), given.end());
      args.insert(args.end(), extra->command.begin(), extra->command.end());
      // The second parse starts from a reset app, so every option's count and values come from the
      // combined arguments alone.
      app.clear();
      parse(args);
    }
  } catch (const CLI::ParseError& e) {
    // Covers both parses: app.exit prints help or the error and returns CLI11's exit code, which
    // is 0 for --help.
    return app.exit(e);
  }
  // Set only after parsing, so a log-level from the configuration file takes effect too.
  spdlog::set_level(spdlog::level::from_str(log_level));

  if (*serve_cmd) {
    // `*ttl` is true when the option was given; otherwise the Settings value stays untouched. For
    // example, --session-ttl 3600 becomes std::chrono::seconds(3600).
    if (*ttl) serve.settings.session_ttl = std::chrono::seconds(ttl->as<long>());
    if (*lock) serve.settings.login_lock = std::chrono::seconds(lock->as<long>());
    if (*resend) serve.settings.code_resend_interval = std::chrono::seconds(resend->as<long>());
    return cli::serve(std::move(serve));
  }
  if (*migrate_cmd) return cli::migrate(migrate);
  if (*backup_cmd) {
    // The second half of the --to/--to-dir rule: at least one must be given, checked here and
    // answered with 2 like a usage error.
    if (backup.to.empty() && backup.to_dir.empty()) {
      std::cerr << "backup: give --to FILE or --to-dir DIR\n";
      return 2;
    }
    return cli::backup(backup);
  }
  if (*restore_cmd) return cli::restore(restore);
  if (*check_cmd) return cli::check(check);
  if (*seed_cmd) {
    // Passwords are completed only for the two commands that create accounts, after parsing, so
    // standard input is read and the variable consulted only when one of them runs.
    if (!complete_password(seed.password, seed_password_stdin)) return 2;
    return cli::seed_demo(seed);
  }
  if (*create_cmd) {
    if (!complete_password(create.password, create_password_stdin)) return 2;
    return cli::create_store(create);
  }
  // require_subcommand(1) means one branch above matches after a successful parse; 2 is only a
  // fallback.
  return 2;
}
