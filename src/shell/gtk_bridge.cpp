/*
 * Carries messages from a page to the shell and the answers back to the page's promise.
 * install_bridge connects the handler and injects the scripts; on_script_message then checks each
 * message's type and length and hands it to GtkShell::handle_message with an answer callback. The
 * callback holds a shared PendingReply, so the answer may come after the handler has returned.
 */
#include "shell/gtk_bridge.h"

#include <memory>

#include "shell/gtk_shell.h"
#include "shell/page_message.h"
#include "shell/scripts.h"

namespace qel::shell {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// Keeps a WebKit script-message reply until the command answers. An answer never given
// (the command was dropped) still settles the page's promise.
class PendingReply {
 public:
  // Takes its own references, because WebKit's may end with the signal handler while send still
  // needs both objects.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (!sent_) send(InvokeResult::failure("Commande interrompue avant sa réponse."));
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const InvokeResult& result) {
    // The first answer wins; later ones are ignored, as is the destructor's fallback once an
    // answer was sent.
    if (sent_) return;
    sent_ = true;
    // The page receives JSON text, {"ok":true,"value":…} or {"ok":false,"error":…}. A failed
    // command thus still resolves the promise, and the envelope tells the outcome.
    nlohmann::json envelope = {{"ok", result.ok}};
    if (result.ok) envelope["value"] = result.value;
    else envelope["error"] = result.error;
    // The replace handler keeps invalid UTF-8 from throwing, which would leave the page unanswered
    // since sent_ is already true.
    std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
  GObjectPtr<JSCContext> context_;
  bool sent_ = false;
};

// What a window's script-message handler needs: its shell and its label.
struct MessageTarget {
  GtkShell* shell;
  std::string label;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  const auto* target = static_cast<const MessageTarget*>(data);
  if (!jsc_value_is_string(value)) {
    // Rejects the promise directly, without an envelope. Returning TRUE tells WebKit that the
    // reply is handled.
    webkit_script_message_reply_return_error_message(reply, kInvalidPageMessage);
    return TRUE;
  }
  // Shared so that the callback can be copied although PendingReply cannot; the last copy to go
  // triggers the fallback answer.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  auto answer = [pending](InvokeResult r) { pending->send(r); };
  // A string's length in UTF-16 units never exceeds its UTF-8 bytes: one too long is refused
  // before it is copied out of the engine (read_page_message checks the bytes of the others).
  g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
  if (!length || !jsc_value_is_number(length) || jsc_value_to_double(length) > double(kMaxPageMessageBytes)) {
    answer(InvokeResult::failure(kPageMessageTooLarge));
    return TRUE;
  }
  gsize size = 0;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  const char* chars = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  // The view points into bytes, which is released when this function returns: text needed later
  // must be copied.
  target->shell->handle_message(target->label, std::string_view(chars ? chars : "", size), std::move(answer));
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, const char* source, WebKitUserContentInjectedFrames frames,
                const char* world) {
  // A null world selects the page's own script world. The manager keeps its own reference, so the
  // local one can be dropped.
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

}  // namespace

std::optional<std::string> install_bridge(GtkShell& shell, WebKitUserContentManager* content,
                                          const std::string& label,
                                          const std::vector<std::string>& top_frame_scripts) {
  // Connected before the handler is registered, so that no message can arrive unheard. The
  // connection owns the MessageTarget and deletes it on disconnection; the shell is only pointed
  // to and must outlive the connection.
  g_signal_connect_data(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                        G_CALLBACK(on_script_message), new MessageTarget{&shell, label},
                        [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); }, GConnectFlags(0));
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                              kBridgeWorld))
    return "Le pont de commandes n'a pas pu être installé.";
  // Runs in the page's world, while the relay script runs in kBridgeWorld, the only world where
  // the handler is registered.
  add_script(content, kBridgePageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  add_script(content, kBridgeRelayScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kBridgeWorld);
  for (const auto& source : top_frame_scripts)
    add_script(content, source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  return std::nullopt;
}

}  // namespace qel::shell
