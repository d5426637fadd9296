// The command bridge: window.__KORVA_DESKTOP__ posts JSON text to the script message handler
// "korva"; the reply goes back as JSON text or an error message.
#include <jsc/jsc.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gtk/bridge_script.hpp"
#include "platform/gtk/gtk_shell.hpp"

namespace korva::platform::gtk {
namespace {

// The WebKit side of one script message. Only created and freed on the main thread.
struct MessageHandles {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  MessageHandles(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  MessageHandles(const MessageHandles&) = delete;
  MessageHandles& operator=(const MessageHandles&) = delete;
  ~MessageHandles() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// Completes one script message from any thread; the WebKit objects are only touched on the
// main thread, and the last reference to them is always dropped there.
class GtkReplySink final : public ReplySink {
 public:
  GtkReplySink(std::shared_ptr<GtkMainThread> main, std::shared_ptr<MessageHandles> handles)
      : main_(std::move(main)), handles_(std::move(handles)) {}

  GtkReplySink(const GtkReplySink&) = delete;
  GtkReplySink& operator=(const GtkReplySink&) = delete;

  ~GtkReplySink() override {
    if (!main_->is_current()) {
      // Hand our reference to the main thread; not posted: the loop and the page are gone.
      (void)main_->post([handles = std::move(handles_)] {});
    }
  }

  void resolve(std::string json_text) override {
    on_main([handles = handles_, text = std::move(json_text)] {
      JSCValue* value = jsc_value_new_string(handles->context, text.c_str());
      webkit_script_message_reply_return_value(handles->reply, value);
      g_object_unref(value);
    });
  }

  void reject(std::string message) override {
    on_main([handles = handles_, text = std::move(message)] {
      webkit_script_message_reply_return_error_message(handles->reply, text.c_str());
    });
  }

 private:
  template <typename Fn>
  void on_main(Fn fn) {
    if (main_->is_current()) {
      fn();
    } else {
      (void)main_->post(std::move(fn));
    }
  }

  std::shared_ptr<GtkMainThread> main_;
  std::shared_ptr<MessageHandles> handles_;
};

gboolean on_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                    WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "bridge message must be JSON text");
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  const std::string text = raw != nullptr ? raw : "";
  g_free(raw);

  // Only the name is read here; the arguments stay text until their command reads them.
  const auto parsed = split_bridge_call(text);
  if (!parsed) {
    webkit_script_message_reply_return_error_message(reply, parsed.error().c_str());
    return TRUE;
  }
  const std::string& name = parsed->command;

  auto handles = std::make_shared<MessageHandles>(reply, jsc_value_get_context(value));
  auto sink = std::make_shared<GtkReplySink>(shell->gtk_main_thread(), std::move(handles));
  Reply call(name, std::move(sink));
  if (shell->dispatcher()) {
    shell->dispatcher()(*parsed, call);
  } else {
    call.fail(unknown_command_text(name));
  }
  return TRUE;
}

}  // namespace

void install_bridge(GtkShell& shell) {
  WebKitUserContentManager* manager = shell.content_manager();
  const char* const allow[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &shell);
}

}  // namespace korva::platform::gtk
