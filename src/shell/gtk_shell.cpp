#include "shell/gtk_shell.h"

#include <utility>

#include <gio/gio.h>

#include "shell/gtk_app_scheme.h"
#include "shell/gtk_downloads.h"
#include "shell/js_heap.h"
#include "shell/page_message.h"

namespace qel::shell {
namespace {

// Async commands spend their time waiting on the hub (up to 25 s, 95 s for a POST), not on the
// CPU: a thread each, so that stalled exchanges never hold back the others, up to a ceiling that
// a page flooding the bridge cannot pass (their limits still run from the moment they were asked).
constexpr unsigned kMaxWorkerThreads = 256;

std::string path_in(const char* base, const std::string& name) {
  g_autofree char* p = g_build_filename(base, name.c_str(), nullptr);
  return p;
}

struct PressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* s) const { webkit_memory_pressure_settings_free(s); }
};

}  // namespace

GtkShell::GtkShell(const AppConfig& config, GtkApplication* app, CommandHandler handler)
    : config_(config), app_(app), handler_(std::move(handler)), pool_(kMaxWorkerThreads) {
  // Web processes start releasing their caches at 340 MB (a third of a 1 GB limit) and do so
  // strictly from 512 MB, instead of from a third of the machine's memory (up to 3 GB). Nothing
  // is ever killed: WebKit's kill threshold stays off. The JavaScript heaps are sized for the same
  // budget (js_heap.h).
  std::unique_ptr<WebKitMemoryPressureSettings, PressureSettingsFree> pressure(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebMemoryBudgetMib);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), 0.5);
  webkit_network_session_set_memory_pressure_settings(pressure.get());
  context_.reset(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure.get(), nullptr)));
  // The app's files are embedded: the document browser's small memory cache and back-forward
  // cache, rather than a web browser's; the disk cache stays, for the member site's pages.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_app_scheme(context_.get());
  // Pages see French as the only language (navigator.languages, Accept-Language, date fields),
  // whatever the system's; the user agent is left as each window sets it.
  const char* const languages[] = {"fr-FR", "fr", nullptr};
  webkit_web_context_set_preferred_languages(context_.get(), languages);
  // IndexedDB and local storage persist in the user's data folder for the application.
  session_.reset(webkit_network_session_new(path_in(g_get_user_data_dir(), config_.application_id).c_str(),
                                            path_in(g_get_user_cache_dir(), config_.application_id).c_str()));
  connect_downloads(*this, session_.get());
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
    g_signal_handlers_disconnect_by_data(entry->window, entry.get());
    PaintWatch::unwatch(*entry);
    g_signal_handlers_disconnect_by_data(entry->window, this);
    gtk_window_destroy(entry->window);
  }
}

std::string GtkShell::download_folder() const {
#ifdef QEL_TEST_HOOKS
  if (!test.download_dir.empty()) return test.download_dir;
#endif
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : g_get_home_dir();
}

void GtkShell::track_download(WebKitDownload* download) { downloads_.insert(download); }

void GtkShell::forget_download(WebKitDownload* download) {
  g_signal_handlers_disconnect_by_data(download, this);
  downloads_.erase(download);
}

void GtkShell::open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) {
#ifdef QEL_TEST_HOOKS
  if (test.record_opened_urls) {
    test.opened_urls.push_back(url);
    post_to_main([done = std::move(done)] { done(std::nullopt); });
    return;
  }
#endif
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
    post_to_main([reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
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

void GtkShell::handle_message(const std::string& label, std::string_view text, Reply reply) {
  PageMessage message = read_page_message(label, text);
  if (auto* error = std::get_if<std::string>(&message)) {
    reply(InvokeResult::failure(*error));
    return;
  }
  if (auto* open = std::get_if<OpenRequest>(&message)) {
    WindowEntry* entry = find(label);
    if (!entry || !may_open(*open, entry->opener_origins, saved_folder_uris)) {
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

}  // namespace qel::shell
