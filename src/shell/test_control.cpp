// Test-only control channel, compiled only with QEL_TEST_HOOKS. When the environment variable
// QEL_TEST_CONTROL_SOCKET names a path, the shell listens there (Unix stream socket) for JSON
// requests, one per line, and answers one JSON line each. The protocol is described in
// tests/host/README.md.
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

using nlohmann::json;

// One test client. It is shared because the outstanding read, the WebKit calls in flight and an
// invoke reply each hold a copy, so it lives until the last of them is done, even after the client
// hangs up. `closed` is set at the end of input or on a failed write and is not cleared again.
struct Connection {
  GtkShell* shell;
  GObjectPtr<GSocketConnection> socket;
  GObjectPtr<GDataInputStream> input;
  GOutputStream* output;  // the socket's own
  bool closed = false;
};

// Blocks until the whole message is written. On a closed connection it does nothing, so callbacks
// that finish late can call it without checking.
void write_line(const std::shared_ptr<Connection>& c, const json& message) {
  if (c->closed) return;
  // Indent -1 keeps the JSON on one line and line breaks inside strings are escaped, so the
  // newline added here is the only one and ends the message. The replace handler turns invalid
  // UTF-8 into U+FFFD, where the default handler would throw.
  std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  if (!g_output_stream_write_all(c->output, line.data(), line.size(), nullptr, nullptr, nullptr))
    c->closed = true;
}

void answer(const std::shared_ptr<Connection>& c, const json& id, const json& result) {
  write_line(c, {{"id", id}, {"ok", true}, {"result", result}});
}

void fail(const std::shared_ptr<Connection>& c, const json& id, const std::string& error) {
  write_line(c, {{"id", id}, {"ok", false}, {"error", error}});
}

// What an asynchronous WebKit call needs to answer its request.
struct Pending {
  std::shared_ptr<Connection> c;
  json id;
  std::string path;  // snapshot only
};

// Reads the live state on every call, so a test can poll it. Width and height are the view's
// current allocation, the default size belongs to the window, and the minimum is the view's size
// request, -1 where none is set.
json describe(const WindowEntry& e) {
  const char* uri = webkit_web_view_get_uri(e.view);
  WebKitSettings* settings = webkit_web_view_get_settings(e.view);
  int default_w = 0, default_h = 0;
  gtk_window_get_default_size(e.window, &default_w, &default_h);
  int min_w = 0, min_h = 0;
  gtk_widget_get_size_request(GTK_WIDGET(e.view), &min_w, &min_h);
  return {
      {"label", e.label},
      {"title", gtk_window_get_title(e.window) ? gtk_window_get_title(e.window) : ""},
      {"width", gtk_widget_get_width(GTK_WIDGET(e.view))},
      {"height", gtk_widget_get_height(GTK_WIDGET(e.view))},
      {"default_width", default_w},
      {"default_height", default_h},
      {"min_width", min_w},
      {"min_height", min_h},
      {"url", uri ? uri : ""},
      {"user_agent", webkit_settings_get_user_agent(settings)},
      {"visible", static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(e.window)))},
      {"active", static_cast<bool>(gtk_window_is_active(e.window))},
      {"view_focused", static_cast<bool>(gtk_widget_has_focus(GTK_WIDGET(e.view)))},
      {"loading", static_cast<bool>(webkit_web_view_is_loading(e.view))},
      {"loads_finished", e.loads_finished},
      {"created_us", e.created_us},
      {"first_load_finished_us", e.first_load_finished_us},
  };
}

// `script` is the body of an async function, so it may use await and has to return the value it
// reports: `return 1+1` gives 2, a bare `1+1` gives null. An empty `world` is passed as null,
// which selects the page's own script world.
void run_javascript(const std::shared_ptr<Connection>& c, const json& id, WindowEntry& e,
                    const json& request) {
  std::string body = request.value("script", std::string());
  std::string world = request.value("world", std::string());
  // WebKit carries this raw pointer as user data; the unique_ptr at the top of the callback takes
  // it back and frees it on each return path. The connection and id are copied, as the references
  // passed in may be gone by then.
  auto* cb = new Pending{c, id, {}};
  webkit_web_view_call_async_javascript_function(
      e.view, body.c_str(), static_cast<gssize>(body.size()), nullptr,
      world.empty() ? nullptr : world.c_str(), "qel-test-control", nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> cb(static_cast<Pending*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          fail(cb->c, cb->id, error ? error->message : "script failed");
          return;
        }
        json out = nullptr;
        // undefined has no JSON form, so it is answered as null, as is a value for which the
        // conversion yields no text.
        if (!jsc_value_is_undefined(value)) {
          g_autofree char* text = jsc_value_to_json(value, 0);
          if (text) out = json::parse(text, nullptr, false);
        }
        answer(cb->c, cb->id, out);
      },
      cb);
}

void take_snapshot(const std::shared_ptr<Connection>& c, const json& id, WindowEntry& e,
                   const std::string& path) {
  auto* cb = new Pending{c, id, path};
  webkit_web_view_get_snapshot(
      e.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> cb(static_cast<Pending*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GdkTexture) texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!texture) {
          fail(cb->c, cb->id, error ? error->message : "snapshot failed");
          return;
        }
        // The PNG is written before the reply goes out, so a test can open it as soon as the
        // answer arrives.
        bool saved = gdk_texture_save_to_png(texture, cb->path.c_str());
        json size = {{"width", gdk_texture_get_width(texture)}, {"height", gdk_texture_get_height(texture)}};
        if (saved) answer(cb->c, cb->id, size);
        else fail(cb->c, cb->id, "cannot write " + cb->path);
      },
      cb);
}

void handle(const std::shared_ptr<Connection>& c, const std::string& line) {
  // With exceptions turned off, malformed text gives a discarded value. That is not an object, so
  // it ends in the failure below, whose id is null because none could be read.
  json request = json::parse(line, nullptr, false);
  if (!request.is_object()) {
    fail(c, nullptr, "request is not a JSON object");
    return;
  }
  json id = request.value("id", json());
  std::string cmd = request.value("cmd", std::string());
  GtkShell& shell = *c->shell;

  if (cmd == "windows") {
    json list = json::array();
    for (const WindowEntry* e : shell.windows()) list.push_back(describe(*e));
    answer(c, id, list);
    return;
  }
  if (cmd == "opened") {
    answer(c, id, shell.test.opened_urls);
    return;
  }
  if (cmd == "file_chooser") {
    const json& paths = request.value("paths", json());
    // An array, even an empty one, becomes the preset choice; a missing `paths` or one of another
    // type clears it.
    if (paths.is_array()) shell.test.chosen_files = paths.get<std::vector<std::string>>();
    else shell.test.chosen_files.reset();
    answer(c, id, nullptr);
    return;
  }
  if (cmd == "downloads") {
    // Without `dir` the command only queries and leaves the directory as it was.
    if (request.contains("dir")) shell.test.download_dir = request.value("dir", std::string());
    answer(c, id, shell.test.finished_downloads);
    return;
  }
  if (cmd == "refused_downloads") {
    answer(c, id, shell.test.refused_downloads);
    return;
  }
  if (cmd == "quit") {
    // Answer first: the write is synchronous, so the reply is out before the main loop is told to
    // stop.
    answer(c, id, nullptr);
    g_application_quit(G_APPLICATION(shell.application()));
    return;
  }
  if (cmd == "invoke") {
    // Builds the call as if a page had sent it. The test can set each sender field, and so try a
    // foreign origin or a subframe; fields left out take the defaults below.
    Invocation invocation;
    invocation.command = request.value("command", std::string());
    invocation.args = request.value("args", json::object()).dump();
    invocation.sender.window_label = request.value("label", std::string("vaza_trader"));
    invocation.sender.origin = request.value("origin", shell.app_origin());
    invocation.sender.top_frame = request.value("top", true);
    invocation.sender.path = request.value("path", std::string("/vaza/vip"));
    // The reply may come after this function has returned, hence the copies of `c` and `id`. The
    // outer `ok` says that the request reached the handler; the inner one is the command's own
    // outcome.
    shell.handler()(shell, invocation, [c, id](InvokeResult r) {
      write_line(c, {{"id", id}, {"ok", true},
                     {"result", {{"ok", r.ok}, {"value", r.value}, {"error", r.error}}}});
    });
    return;
  }

  // The remaining commands act on one window. The lookup comes before the name is checked, so an
  // unknown command without a valid label reports the missing window.
  WindowEntry* entry = shell.find(request.value("label", std::string()));
  if (!entry) {
    fail(c, id, "no window with that label");
    return;
  }
  if (cmd == "eval") {
    run_javascript(c, id, *entry, request);
  } else if (cmd == "load") {
    // Only starts the load, and the answer does not wait for it; a test follows progress through
    // `windows`.
    webkit_web_view_load_uri(entry->view, request.value("url", std::string()).c_str());
    answer(c, id, nullptr);
  } else if (cmd == "snapshot") {
    take_snapshot(c, id, *entry, request.value("path", std::string()));
  } else if (cmd == "close") {
    gtk_window_close(entry->window);
    answer(c, id, nullptr);
  } else {
    fail(c, id, "unknown control command: " + cmd);
  }
}

// Keeps one read outstanding per connection and asks for the next line once `handle` has returned.
// Requests thus start in order, but eval, snapshot and invoke may answer later and out of order,
// which is why replies carry the id.
void read_next(std::shared_ptr<Connection> c) {
  auto* holder = new std::shared_ptr<Connection>(std::move(c));
  g_data_input_stream_read_line_async(
      (*holder)->input.get(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Connection>> holder(static_cast<std::shared_ptr<Connection>*>(data));
        auto c = *holder;
        gsize length = 0;
        g_autofree char* line = g_data_input_stream_read_line_finish(c->input.get(), result, &length, nullptr);
        // Null means end of stream or a read error. No further read is issued, so this chain drops
        // its hold on the connection.
        if (!line) {
          c->closed = true;
          return;
        }
        std::string text(line, length);
        if (!text.empty()) handle(c, text);
        read_next(c);
      },
      holder);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto c = std::make_shared<Connection>();
  c->shell = static_cast<GtkShell*>(data);
  // The signal only lends the connection. The extra reference keeps it open after this handler
  // returns, and with it the output stream borrowed below.
  c->socket.reset(G_SOCKET_CONNECTION(g_object_ref(connection)));
  c->input.reset(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))));
  c->output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  read_next(c);
  return TRUE;
}

}  // namespace

// Call on the thread that runs the main loop: connections and the callbacks above are dispatched
// there, so shell state is used without locks. `shell` is kept as a raw pointer and must outlive
// the service.
void start_test_control(GtkShell& shell) {
  const char* path = g_getenv("QEL_TEST_CONTROL_SOCKET");
  if (!path || !*path) return;
  // URLs to open are only recorded, unless the test lets them reach the desktop's handler.
  shell.test.record_opened_urls = !g_getenv("QEL_TEST_REAL_OPENER");
  g_autoptr(GSocketService) service = g_socket_service_new();
  // The path must not exist yet, since a Unix socket cannot be bound to an existing file; the
  // shell then prints the error and runs on without the channel.
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path);
  g_autoptr(GError) error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    g_printerr("test control: cannot listen on %s: %s\n", path, error->message);
    return;
  }
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &shell);
  g_socket_service_start(service);
  // Kept for the life of the process.
  (void)g_steal_pointer(&service);
}

}  // namespace qel::shell
