#include "shell/gtk_load_failure.h"

#include <string>

#include "shell/gtk_shell.h"
#include "shell/unreachable_page.h"

namespace qel::shell {
namespace {

// A page that cannot be reached shows a French notice (instead of WebKit's English one) with a
// retry button; navigations cancelled on purpose (the gate, a new load) and loads refused by the
// engine's own policy (a URL it will not show) show nothing: the window keeps its page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer) {
  if (!error) return FALSE;
  // Handled here, so that WebKit puts up no English error page of its own over the current one.
  if (error->domain == WEBKIT_POLICY_ERROR) return TRUE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return FALSE;
  const std::string html = unreachable_page(error->message ? error->message : "", failing_uri ? failing_uri : "");
  webkit_web_view_load_alternate_html(view, html.c_str(), failing_uri, nullptr);
  return TRUE;
}

}  // namespace

void connect_load_failure(WindowEntry& entry) {
  g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
}

}  // namespace qel::shell
