// The platform floor: a bare GTK 4 window with one WebKitGTK web view loading the same embedded
// page from the same Brotli table through a custom scheme, with persistent web-view data, and
// nothing else (no bridge, no page scripts, no second window). The host's figures are compared
// with this program's.
//
// With --two-windows it first opens a second bare window on the URL given after the flag (the
// host's main window shows the member site), so that the host's two-window start can also be
// compared with WebKit's own cost for two views.
//
// Prints "loaded <CLOCK_MONOTONIC microseconds>" on standard output when the embedded page has
// loaded, then runs until it is terminated.
#include <cstdio>
#include <string>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "shell/embedded_files.h"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const auto* file = qel::shell::find_embedded_file(path);
  auto content = file ? qel::shell::decompress(*file) : std::nullopt;
  if (!content) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* owned = new std::string(std::move(*content));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  std::string type(qel::shell::mime_type_for(path));
  webkit_uri_scheme_response_set_content_type(response, type.substr(0, type.find(';')).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

GtkWidget* bare_view_window(WebKitWebContext* context, WebKitNetworkSession* session, int width,
                            int height, WebKitWebView** view_out) {
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "network-session", session, nullptr));
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  *view_out = view;
  return window;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  static bool reported = false;
  if (event != WEBKIT_LOAD_FINISHED || reported) return;
  reported = true;
  std::printf("loaded %lld\n", static_cast<long long>(g_get_monotonic_time()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* second_url = argc == 3 && std::string(argv[1]) == "--two-windows" ? argv[2] : nullptr;
  gtk_init();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "qel", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "qel");
  char* data = g_build_filename(g_get_user_data_dir(), "qel-floor", nullptr);
  char* cache = g_build_filename(g_get_user_cache_dir(), "qel-floor", nullptr);
  WebKitNetworkSession* session = webkit_network_session_new(data, cache);
  g_free(data);
  g_free(cache);

  if (second_url) {
    WebKitWebView* other = nullptr;
    GtkWidget* first = bare_view_window(context, session, 1440, 920, &other);
    webkit_web_view_load_uri(other, second_url);
    gtk_window_present(GTK_WINDOW(first));
  }
  WebKitWebView* view = nullptr;
  GtkWidget* window = bare_view_window(context, session, 1200, 820, &view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  webkit_web_view_load_uri(view, "qel://app/index.html");
  gtk_window_present(GTK_WINDOW(window));

  g_main_loop_run(loop);
  g_object_unref(session);
  return 0;
}
