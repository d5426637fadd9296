// The custom scheme: each request is computed on a thread of its own and finished on the main
// thread.
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gtk/gtk_shell.hpp"

namespace korva::platform::gtk {
namespace {

using Body = std::vector<std::uint8_t>;

void free_body(gpointer data) { std::unique_ptr<Body>(static_cast<Body*>(data)).reset(); }

// Main thread.
void finish_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  const gsize size = response.body.size();
  auto body = std::make_unique<Body>(std::move(response.body));
  gpointer data = body->data();
  auto bytes = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>(
      g_bytes_new_with_free_func(data, size, free_body, body.release()), g_bytes_unref);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // Set as header too: a type given only to the response is invisible to fetch().
    if (name == "Content-Type") {
      webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string path = raw != nullptr ? raw : "";
  auto handler = shell->scheme_handler();
  auto main = shell->gtk_main_thread();
  g_object_ref(request);  // released on the main thread when the request is finished

  auto work = [handler, main, request, path = std::move(path)]() {
    SchemeResponse response = (*handler)(path);
    const bool posted = main->post([request, response = std::move(response)]() mutable {
      finish_request(request, std::move(response));
      g_object_unref(request);
    });
    // Not posted: the event loop is gone and the request dies with the process.
    (void)posted;
  };
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: answer here rather than never.
    SchemeResponse response = (*handler)(raw != nullptr ? raw : "");
    finish_request(request, std::move(response));
    g_object_unref(request);
  }
}

}  // namespace

void install_scheme(GtkShell& shell, const std::string& scheme) {
  WebKitWebContext* context = shell.web_context();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace korva::platform::gtk
