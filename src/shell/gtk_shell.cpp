#include "shell/gtk_shell.h"

#include <algorithm>
#include <utility>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "shell/downloads.h"
#include "shell/embedded_files.h"
#include "shell/file_filters.h"
#include "shell/heap_release.h"
#include "shell/locale_env.h"
#include "shell/navigation.h"
#include "shell/page_message.h"
#include "shell/render_policy.h"
#include "shell/scripts.h"
#include "shell/unreachable_page.h"

namespace qel::shell {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// Keeps a WebKit script-message reply until the command answers. An answer never given
// (the command was dropped) still settles the page's promise.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (!sent_) send(InvokeResult::failure("Commande interrompue avant sa réponse."));
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const InvokeResult& result) {
    if (sent_) return;
    sent_ = true;
    nlohmann::json envelope = {{"ok", result.ok}};
    if (result.ok) envelope["value"] = result.value;
    else envelope["error"] = result.error;
    std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
  GObjectPtr<JSCContext> context_;
  bool sent_ = false;
};

std::string path_in(const char* base, const std::string& name) {
  g_autofree char* p = g_build_filename(base, name.c_str(), nullptr);
  return p;
}

void serve_app_file(WebKitURISchemeRequest* request, gpointer) {
  auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
  const EmbeddedFile* file = nullptr;
  std::string path;
  if (url && url->host == kAppHost) {
    path = percent_decoded(url->path);
    if (path.empty() || path == "/") path = "/index.html";
    file = find_embedded_file(path);
  }
  std::optional<std::string> content;
  if (file) content = decompress(*file);
  const bool found = content.has_value();
  if (!found) {
    content = "Fichier introuvable.";
    path = "/404.txt";
  }
  g_autoptr(GBytes) bytes = g_bytes_new(content->data(), content->size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string type(mime_type_for(path));
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, type.substr(0, type.find(';')).c_str());
  // The response takes ownership of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// What a window's script-message handler needs: its shell and its label.
struct MessageTarget {
  GtkShell* shell;
  std::string label;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  const auto* target = static_cast<const MessageTarget*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, kInvalidPageMessage);
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(value);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  target->shell->handle_message(target->label, text, [pending](InvokeResult r) { pending->send(r); });
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Nothing handles new windows: they open nothing.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Url url = parse_url(uri ? uri : "").value_or(Url{});
  if (entry->gate) {
    if (entry->gate(url)) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A window without a gate still never goes to a link its view cannot show (a script's click
  // on a mailto: or tel: link): such a load could only fail, and would leave its page for an
  // error page some time later, over whatever the window was showing or loading by then.
  if (view_can_show(url, kAppScheme)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_file_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  g_autoptr(WebKitFileChooserRequest) request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autoptr(GListModel) chosen = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    std::vector<std::string> paths;
    for (guint i = 0; i < g_list_model_get_n_items(chosen); ++i) {
      g_autoptr(GFile) file = G_FILE(g_list_model_get_item(chosen, i));
      g_autofree char* path = g_file_get_path(file);
      if (path) paths.emplace_back(path);
    }
    std::vector<const char*> files;
    for (const auto& p : paths) files.push_back(p.c_str());
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, files.data());
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(dialog);
}

// The page's file choice: a French dialog whose filters follow the input's accept attribute.
gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  GtkShell* shell = entry->shell;
  if (shell->chosen_files) {
    std::vector<const char*> files;
    for (const auto& f : *shell->chosen_files) files.push_back(f.c_str());
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, files.data());
    return TRUE;
  }
  std::vector<std::string> types;
  for (const gchar* const* t = webkit_file_chooser_request_get_mime_types(request); t && *t; ++t) types.emplace_back(*t);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      multiple ? "Choisir des fichiers" : "Choisir un fichier", entry->window, GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Ouvrir", "_Annuler");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  for (const FileFilterSpec& spec : chooser_filters(types)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, spec.name.c_str());
    for (const auto& suffix : spec.suffixes) gtk_file_filter_add_suffix(filter, suffix.c_str());
    if (spec.suffixes.empty()) gtk_file_filter_add_pattern(filter, "*");
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser keeps its own reference
    g_object_unref(filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_chooser_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

void on_save_response(GtkNativeDialog* dialog, int response, gpointer data) {
  g_autoptr(WebKitDownload) download = static_cast<WebKitDownload*>(data);
  auto* shell = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(dialog), "qel-shell"));
  g_autoptr(GFile) file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
  g_autofree char* path = file ? g_file_get_path(file) : nullptr;
  if (path) {
    g_autofree char* folder = g_path_get_dirname(path);
    shell->last_save_folder = folder;
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked before replacing
    webkit_download_set_destination(download, path);
  } else {
    webkit_download_cancel(download);  // nothing is written and nothing is said
  }
  g_object_unref(dialog);
}

// Where a page's file goes: the desktop's "Enregistrer sous" dialog (GTK's, in French), opened in
// the folder used last or else the download folder, with the page's name filled in; GTK asks
// before it replaces a file. Test builds that set a download folder save there without asking,
// under a free name.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const std::string name = download_file_name(suggested ? suggested : "");
  if (!shell->download_dir_override.empty()) {
    const std::string folder = shell->download_folder();
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::string path = free_download_path(
        folder, name, [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
    webkit_download_set_destination(download, path.c_str());
    return TRUE;
  }
  WebKitWebView* view = webkit_download_get_web_view(download);
  const WindowEntry* entry = view ? shell->find(view) : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Enregistrer sous", entry ? entry->window : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
  const std::string folder = shell->last_save_folder.empty() ? shell->download_folder() : shell->last_save_folder;
  g_autoptr(GFile) start = g_file_new_for_path(folder.c_str());
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start, nullptr);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_object_set_data(G_OBJECT(dialog), "qel-shell", shell);
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;  // the destination follows from the dialog's answer
}

void on_download_failed(WebKitDownload* download, GError*, gpointer) {
  g_object_set_data(G_OBJECT(download), "qel-failed", GINT_TO_POINTER(1));
}

// Tells the page that saved the file where it went (the page shows a toast naming the place,
// with a link that shows the folder); the folder becomes one the page may open.
void announce_saved_file(GtkShell* shell, WebKitDownload* download, const char* path) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return;
  g_autofree char* folder = g_path_get_dirname(path);
  g_autofree char* name = g_path_get_basename(path);
  g_autoptr(GFile) dir = g_file_new_for_path(folder);
  g_autofree char* uri = g_file_get_uri(dir);
  std::string folder_uri = uri;
  if (folder_uri.back() != '/') folder_uri += '/';
  shell->saved_folder_uris.insert(folder_uri);
  const nlohmann::json detail = {{"name", name}, {"folder", folder}, {"folderUrl", folder_uri}};
  const std::string script = "window.dispatchEvent(new CustomEvent(\"qel:file-saved\", {detail: " +
                             detail.dump(-1, ' ', true) + "}));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_download_finished(WebKitDownload* download, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* destination = webkit_download_get_destination(download);
  if (destination && !g_object_get_data(G_OBJECT(download), "qel-failed")) {
    shell->finished_downloads.emplace_back(destination);
    announce_saved_file(shell, download, destination);
  }
  shell->forget_download(download);
}

// Downloads cover the whole session: only windows made to save files (the journal's backups and
// exports) may; one started anywhere else is cancelled before it writes anything.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const WindowEntry* entry = shell->find(webkit_download_get_web_view(download));
  if (!entry || !entry->downloads) {
    ++shell->refused_downloads;
    webkit_download_cancel(download);
    return;
  }
  shell->track_download(download);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), shell);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), shell);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), shell);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (entry->first_load_finished_us == 0) entry->first_load_finished_us = g_get_monotonic_time();
  ++entry->loads_finished;
}

// A page that cannot be reached shows a French notice (instead of WebKit's English one) with a
// retry button; navigations cancelled on purpose (the gate, a new load) and loads refused by the
// engine's own policy (a URL it will not show) show nothing: the window keeps its page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error,
                        gpointer) {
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

void release_frame_clock(WindowEntry& entry) {
  if (!entry.frame_clock) return;
  g_signal_handlers_disconnect_by_data(entry.frame_clock, &entry);
  g_clear_object(&entry.frame_clock);
}

void on_after_paint(GdkFrameClock*, gpointer data) { static_cast<WindowEntry*>(data)->shell->release_heap_soon(); }

void on_window_destroy(GtkWidget* widget, gpointer data) {
  static_cast<GtkShell*>(data)->forget(GTK_WINDOW(widget));
}

void add_script(WebKitUserContentManager* manager, const char* source,
                WebKitUserContentInjectedFrames frames, const char* world) {
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                     nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Async commands spend their time waiting on the hub (up to 25 s, 95 s for a POST), not on the
// CPU: a thread each, so that stalled exchanges never hold back the others, up to a ceiling that
// a page flooding the bridge cannot pass (their limits still run from the moment they were asked).
constexpr unsigned kMaxWorkerThreads = 256;

// The free heap is checked once the windows have not painted for a while (a scroll's frames
// keep their buffers), or after at most a few seconds of painting without a pause (an animation).
constexpr guint kHeapCheckTickMs = 1000;
constexpr gint64 kHeapQuietUs = 500'000;
constexpr gint64 kHeapMaxWaitUs = 10'000'000;

GtkShell::GtkShell(const AppConfig& config, GtkApplication* app, CommandHandler handler)
    : config_(config), app_(app), handler_(std::move(handler)), pool_(kMaxWorkerThreads) {
  // Web processes start releasing their caches at 340 MB (a third of a 1 GB limit) and do so
  // strictly from 512 MB, instead of from a third of the machine's memory (up to 3 GB). Nothing
  // is ever killed: WebKit's kill threshold stays off.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 1024);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  webkit_network_session_set_memory_pressure_settings(pressure);
  context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  // The app's files are embedded: the document browser's small memory cache and back-forward
  // cache, rather than a web browser's; the disk cache stays, for the member site's pages.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  webkit_web_context_register_uri_scheme(context_, kAppScheme, serve_app_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  // Pages see French as the only language (navigator.languages, Accept-Language, date fields),
  // whatever the system's; the user agent is left as each window sets it.
  const char* const languages[] = {"fr-FR", "fr", nullptr};
  webkit_web_context_set_preferred_languages(context_, languages);
  // IndexedDB and local storage persist in the user's data folder for the application.
  session_.reset(webkit_network_session_new(path_in(g_get_user_data_dir(), config_.application_id).c_str(),
                                            path_in(g_get_user_cache_dir(), config_.application_id).c_str()));
  g_signal_connect(session_.get(), "download-started", G_CALLBACK(on_download_started), this);
}

void GtkShell::release_heap_soon() {
  if (upload_display_) upload_pool_.hold(upload_display_);
  last_paint_us_ = g_get_monotonic_time();
  if (heap_check_) return;
  heap_wait_since_us_ = last_paint_us_;
  heap_check_ = g_timeout_add(kHeapCheckTickMs, [](gpointer data) -> gboolean {
    auto* shell = static_cast<GtkShell*>(data);
    const gint64 now = g_get_monotonic_time();
    if (now - shell->last_paint_us_ < kHeapQuietUs && now - shell->heap_wait_since_us_ < kHeapMaxWaitUs)
      return G_SOURCE_CONTINUE;
    shell->heap_check_ = 0;
    shell->upload_pool_.release();
    release_free_heap();
    return G_SOURCE_REMOVE;
  }, this);
}

std::string GtkShell::download_folder() const {
  if (!download_dir_override.empty()) return download_dir_override;
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : g_get_home_dir();
}

GtkShell::~GtkShell() {
  // Exchanges in flight end now; the pool then joins its threads (pool_ goes last).
  if (config_.cancel_work) config_.cancel_work();
  // Nothing that outlives the shell may call back into it.
  g_signal_handlers_disconnect_by_data(session_.get(), this);
  for (WebKitDownload* download : downloads_) g_signal_handlers_disconnect_by_data(download, this);
  auto entries = std::move(windows_);
  for (auto& [label, entry] : entries) {
    g_signal_handlers_disconnect_by_data(entry->view, entry.get());
    release_frame_clock(*entry);
    g_signal_handlers_disconnect_by_data(entry->window, this);
    gtk_window_destroy(entry->window);
  }
  g_object_unref(context_);
  if (heap_check_) g_source_remove(heap_check_);
}

void GtkShell::track_download(WebKitDownload* download) { downloads_.insert(download); }

void GtkShell::forget_download(WebKitDownload* download) {
  g_signal_handlers_disconnect_by_data(download, this);
  downloads_.erase(download);
}

WindowEntry* GtkShell::find(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowEntry* GtkShell::find(const WebKitWebView* view) const {
  for (const auto& [label, entry] : windows_)
    if (view && entry->view == view) return entry.get();
  return nullptr;
}

std::vector<const WindowEntry*> GtkShell::windows() const {
  std::vector<const WindowEntry*> out;
  for (const auto& [label, entry] : windows_) out.push_back(entry.get());
  return out;
}

bool GtkShell::has_window(std::string_view label) const { return find(label) != nullptr; }

std::optional<std::string> GtkShell::create_window(const WindowSpec& spec) {
  if (spec.label.empty()) return "Fenêtre sans libellé.";
  if (has_window(spec.label)) return "La fenêtre « " + spec.label + " » existe déjà.";

  auto entry = std::make_unique<WindowEntry>();
  entry->shell = this;
  entry->label = spec.label;
  entry->gate = spec.gate;
  entry->opener_origins = spec.opener_origins;
  entry->downloads = spec.downloads;
  entry->created_us = g_get_monotonic_time();

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  g_signal_connect_data(content,
                        (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                        G_CALLBACK(on_script_message), new MessageTarget{this, spec.label},
                        [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); },
                        GConnectFlags(0));
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                              kBridgeWorld))
    return "Le pont de commandes n'a pas pu être installé.";
  add_script(content, kBridgePageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  add_script(content, kBridgeRelayScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kBridgeWorld);
  for (const auto& source : spec.top_frame_scripts)
    add_script(content, source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
  if (!webkit_acceleration)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "network-session", session_.get(), "user-content-manager",
                                            content, "settings", settings, nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(view), spec.min_size.width, spec.min_size.height);

  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.inner_size.width, spec.inner_size.height);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));

  entry->window = GTK_WINDOW(window);
  entry->view = view;
  WindowEntry* raw = entry.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(view, "create", G_CALLBACK(on_create), raw);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), raw);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), raw);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
  windows_.emplace(spec.label, std::move(entry));

  webkit_web_view_load_uri(view, spec.url.c_str());
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Software rendering's heap settings keep freed frame buffers: handed back once painting stops.
  GdkSurface* surface = webkit_acceleration ? nullptr : gtk_native_get_surface(GTK_NATIVE(window));
  if (surface) {
    // Frames reach the X server through one kept shared-memory pool (cairo renderer only).
    const char* renderer = g_getenv("GSK_RENDERER");
    if (renderer && g_ascii_strcasecmp(renderer, "cairo") == 0) upload_display_ = gdk_surface_get_display(surface);
    raw->frame_clock = GDK_FRAME_CLOCK(g_object_ref(gdk_surface_get_frame_clock(surface)));
    g_signal_connect(raw->frame_clock, "after-paint", G_CALLBACK(on_after_paint), raw);
  }
  return std::nullopt;
}

void GtkShell::forget(GtkWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second->window == window) {
      g_signal_handlers_disconnect_by_data(it->second->view, it->second.get());
      release_frame_clock(*it->second);
      windows_.erase(it);
      return;
    }
  }
}

std::optional<std::string> GtkShell::focus_window(std::string_view label) {
  WindowEntry* entry = find(label);
  if (!entry) return "Fenêtre introuvable : " + std::string(label);
  gtk_window_present(entry->window);
  gtk_widget_grab_focus(GTK_WIDGET(entry->view));
  return std::nullopt;
}

void GtkShell::open_url(const std::string& url,
                        std::function<void(std::optional<std::string>)> done) {
  if (record_opened_urls) {
    opened_urls.push_back(url);
    post_to_main([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  using Done = std::function<void(std::optional<std::string>)>;
  // The browser or file manager starts with the environment this process was given, not with
  // the rendering settings it chose for itself.
  GdkDisplay* display = gdk_display_get_default();
  g_autoptr(GAppLaunchContext) launch =
      display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : g_app_launch_context_new();
  for (const EnvSetting& e : own_environment) {
    if (e.previous) g_app_launch_context_setenv(launch, e.name.c_str(), e.previous->c_str());
    else g_app_launch_context_unsetenv(launch, e.name.c_str());
  }
  g_app_info_launch_default_for_uri_async(
      url.c_str(), launch, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        g_autoptr(GError) error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) (*done)(std::nullopt);
        else (*done)(std::string(error ? error->message : "ouverture impossible"));
      },
      new Done(std::move(done)));
}

void GtkShell::spawn(std::function<InvokeResult()> work, Reply reply,
                     std::chrono::steady_clock::time_point expires) {
  pool_.submit([work = std::move(work), reply = std::move(reply)]() mutable {
    InvokeResult result;
    try {
      result = work();
    } catch (const std::exception& e) {
      result = InvokeResult::failure(std::string("erreur interne : ") + e.what());
    }
    post_to_main([reply = std::move(reply), result = std::move(result)]() mutable {
      reply(std::move(result));
    });
  }, expires);
}

std::string GtkShell::app_url(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (!config_.dev_server_url.empty()) {
    std::string base = config_.dev_server_url;
    if (base.back() != '/') base += '/';
    return base + std::string(path);
  }
  return std::string(kAppScheme) + "://" + kAppHost + "/" + std::string(path);
}

std::string GtkShell::app_origin() const {
  if (!config_.dev_server_url.empty()) {
    auto url = parse_url(config_.dev_server_url);
    return url ? url_origin(*url) : "null";
  }
  return std::string(kAppScheme) + "://" + kAppHost;
}

void GtkShell::handle_message(const std::string& label, const std::string& text, Reply reply) {
  PageMessage message = read_page_message(label, text);
  if (auto* error = std::get_if<std::string>(&message)) {
    reply(InvokeResult::failure(*error));
    return;
  }
  if (auto* open = std::get_if<OpenRequest>(&message)) {
    WindowEntry* entry = find(label);
    // A folder this shell saved a file into, shown at the saving page's request.
    const bool saved_folder =
        entry && saved_folder_uris.count(open->url) && open->sender.top_frame &&
        std::find(entry->opener_origins.begin(), entry->opener_origins.end(), open->sender.origin) !=
            entry->opener_origins.end();
    if (!entry || (!saved_folder && !may_open_link(*open, entry->opener_origins))) {
      reply(InvokeResult::failure(kLinkRefused));
      return;
    }
    open_url(open->url, [reply](std::optional<std::string> error) {
      reply(error ? InvokeResult::failure(*error) : InvokeResult::success());
    });
    return;
  }
  handler_(*this, std::get<Invocation>(message), std::move(reply));
}

RunOutcome run_application(const AppConfig& config, SetupHook setup, CommandHandler handler,
                           RelaunchHook relaunch) {
  struct State {
    const AppConfig* config;
    SetupHook setup;
    CommandHandler handler;
    std::unique_ptr<GtkShell> shell;
    RunOutcome outcome;
    bool started = false;
    RenderPolicy render;
  } state{&config, std::move(setup), std::move(handler), nullptr, {}, false, {}};

  // GTK's renderer is read from the environment when the first window is drawn: decided here,
  // before GTK starts (software GL: cairo and no WebKit acceleration; see render_policy.h).
  state.render = choose_render_policy(read_render_facts());
  for (const EnvSetting& e : state.render.environment) {
    g_setenv(e.name.c_str(), e.value.c_str(), TRUE);
    g_debug("rendering: %s=%s", e.name.c_str(), e.value.c_str());
  }
  g_debug("rendering: %s, WebKit acceleration %s", state.render.reason.c_str(),
          state.render.webkit_acceleration ? "on" : "off");
  if (!state.render.webkit_acceleration) keep_frame_buffers_in_heap();

  // Before GTK reads the locale and before any web process inherits the environment.
  use_french_messages();
  g_autoptr(GtkApplication) app =
      gtk_application_new(config.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  auto on_activate = +[](GtkApplication* app, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (s->started) return;
    s->started = true;
    s->shell = std::make_unique<GtkShell>(*s->config, app, s->handler);
    s->shell->webkit_acceleration = s->render.webkit_acceleration;
    s->shell->own_environment = s->render.environment;
#ifdef QEL_TEST_HOOKS
    start_test_control(*s->shell);
#endif
    if (auto error = s->setup(*s->shell)) {
      s->outcome = {RunOutcome::Kind::setup_failed, *error};
      g_application_quit(G_APPLICATION(app));
    }
  };
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &state);
  // One instance per user: a later launch hands its command line to the first over D-Bus and
  // exits with the status answered here (0); the first launch's own command line only activates.
  struct Launches {
    State* state;
    RelaunchHook relaunch;
  } launches{&state, std::move(relaunch)};
  auto on_command_line = +[](GApplication* app, GApplicationCommandLine* line, gpointer data) -> int {
    auto* l = static_cast<Launches*>(data);
    if (!g_application_command_line_get_is_remote(line)) {
      g_application_activate(app);
      return 0;
    }
    if (l->relaunch && l->state->shell) {
      int argc = 0;
      g_auto(GStrv) argv = g_application_command_line_get_arguments(line, &argc);
      std::vector<std::string> args;
      for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
      l->relaunch(*l->state->shell, args);
    }
    return 0;
  };
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &launches);
  std::vector<std::string> words = {"qel-vaza"};
  words.insert(words.end(), config.args.begin(), config.args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(app), static_cast<int>(words.size()), argv.data());
  state.shell.reset();
  if (state.outcome.kind == RunOutcome::Kind::ok && status != 0)
    state.outcome = {RunOutcome::Kind::run_failed, "code de sortie " + std::to_string(status)};
  return state.outcome;
}

}  // namespace qel::shell
