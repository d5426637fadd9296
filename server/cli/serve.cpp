/*
 * Turns the parsed serve options into a running HTTP server. It parses the listen address, sizes
 * the request threads and database pool, and finishes the settings and the CORS origin list. Then
 * it wires services and routes into a dispatcher and waits in run_http_server until that returns,
 * exiting 1 if it reports an error.
 */
#include <spdlog/spdlog.h>

#include <thread>

#include "areas/areas.hpp"
#include "cli/commands.hpp"
#include "cli/open_database.hpp"
#include "core/dispatcher.hpp"
#include "http/connection_limit.hpp"
#include "http/http_server.hpp"
#include "platform/png.hpp"
#include "platform/qr.hpp"

namespace korva::server::cli {

int serve(ServeOptions options) {
  auto listen = parse_listen(options.listen);
  if (!listen) {
    spdlog::error("{}", listen.error());
    return 2;
  }
  // A value of 0 means automatic: hardware_concurrency, which may report 0, is raised to at least
  // 2.
  const std::size_t threads = options.threads > 0
                                  ? options.threads
                                  : std::max<std::size_t>(2, std::thread::hardware_concurrency());
  // The pool gets one connection more than there are request threads.
  auto db = open_database(options.db, threads + 1);
  if (!db) return 1;

  Settings& settings = options.settings;
  settings.data_dir = options.db.data_dir;
  settings.max_json_bytes = options.max_json_kb * 1024;
  settings.max_upload_bytes = options.max_upload_kb * 1024;
  if (settings.contact_image.empty()) {
    if (auto png = qr_png(settings.contact_qr_text))
      settings.contact_image = data_url("image/png", *png);
  }
  if (settings.test_captcha_answer) {
    spdlog::warn("test setting on: every captcha answer is fixed; never use this outside tests");
  }
  if (settings.bench_echo) spdlog::warn("benchmark echo route /api/common/echo is on");

  std::vector<std::string> origins = {"app://localhost", "http://" + options.listen};
  if (listen->host == "127.0.0.1")
    origins.push_back("http://localhost:" + std::to_string(listen->port));
  for (auto& origin : options.cors_origins) origins.push_back(origin);
  const CorsPolicy cors(std::move(origins));

  OutboxSmsGateway sms(settings.data_dir / "sms-outbox.jsonl");
  const UploadStore uploads(settings.data_dir / "uploads");
  Services services{settings, *db, sms, uploads};
  const RouteTable routes = build_routes(settings);
  const Dispatcher dispatcher(routes, services);

  HttpOptions http;
  http.listen = *listen;
  http.threads = threads;
  const std::size_t open_files = raise_open_file_limit();
  const std::size_t room = default_max_connections(open_files, threads);
  // A nonzero --max-connections is used even when it is above the computed room; that case only
  // draws the warning below.
  http.max_connections = options.max_connections > 0 ? options.max_connections : room;
  if (options.max_connections > room) {
    spdlog::warn(
        "--max-connections {} is more than the open-file limit {} leaves room for ({}): the "
        "server may run out of file descriptors",
        options.max_connections, open_files, room);
  }
  if (options.content_security_policy)
    http.content_security_policy = *options.content_security_policy;
  // One body limit covers both kinds: for example, 1024 KB JSON and 10240 KB uploads give
  // max(1048576, 10485760 + 65536) = 10551296 bytes.
  http.max_body_bytes =
      std::max(settings.max_json_bytes, settings.max_upload_bytes + std::size_t{64} * 1024);
  http.web_root = options.web_root;
  http.update_root = options.update_root;
  spdlog::info("korva-server: {} routes, database {}, {} threads", routes.all().size(),
               (*db).display(), threads);
  const auto ran = run_http_server(http, dispatcher, cors, uploads);
  if (!ran) {
    spdlog::error("{}", ran.error());
    return 1;
  }
  return 0;
}

}  // namespace korva::server::cli
