#include "shell/gtk_load_failure.h"

#include <string>

#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

// A server redirect to a URL the engine will not follow (data:) never reaches the navigation
// policy, and leaves the window on the redirecting page's empty document: the gate judges it
// as any other target (and logs its refusal), and the window goes back to the page it showed.
void refuse_blocked_redirect(WindowEntry& entry, WebKitWebView* view, const std::string& target) {
  if (!entry.gate || target == entry.refused_uri) return;  // already refused, and logged, by the gate
  if (entry.gate(parse_url(target).value_or(Url{}))) return;
  if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
}

LoadFailure failure_of(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::name_not_resolved;
  if (error->domain == G_TLS_ERROR) return LoadFailure::secure_connection;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::refused;
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::timed_out;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return LoadFailure::network_unreachable;
      default: break;
    }
  }
  return LoadFailure::other;
}

// A page that cannot be reached shows a French notice (instead of WebKit's English one) with a
// retry button; navigations cancelled on purpose (the gate, a new load) and loads refused by the
// engine's own policy (a URL it will not show) show nothing: the window keeps its page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer data) {
  if (!error) return FALSE;
  // Handled here, so that WebKit puts up no English error page of its own over the current one.
  if (error->domain == WEBKIT_POLICY_ERROR) {
    refuse_blocked_redirect(*static_cast<WindowEntry*>(data), view, failing_uri ? failing_uri : "");
    return TRUE;
  }
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return FALSE;
  auto* entry = static_cast<WindowEntry*>(data);
  const std::string uri = failing_uri ? failing_uri : "";
  const auto url = parse_url(uri);
  // The journal is offered everywhere but in the journal itself.
  const bool offer_journal = !url || url_origin(*url) != entry->shell->app_origin();
  show_notice(view, failure_of(error), error->message ? error->message : "", uri, offer_journal);
  return TRUE;
}

}  // namespace

void show_notice(WebKitWebView* view, LoadFailure failure, std::string_view message, std::string_view uri,
                 bool offer_journal) {
  const std::string html = unreachable_page(failure, message, uri, offer_journal);
  webkit_web_view_load_html(view, html.c_str(), std::string(uri).c_str());
}

void connect_load_failure(WindowEntry& entry) {
  g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
}

}  // namespace qel::shell
