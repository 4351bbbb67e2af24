// Windows: one web view each, found by label.
#include <utility>

#include "shell/gtk_bridge.h"
#include "shell/gtk_downloads.h"
#include "shell/gtk_file_chooser.h"
#include "shell/gtk_focus.h"
#include "shell/gtk_load_failure.h"
#include "shell/gtk_navigation.h"
#include "shell/gtk_shell.h"
#include "shell/gtk_web_process.h"

namespace qel::shell {
namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Set once, so reloads and later navigations leave it alone. A failed load also ends in
  // WEBKIT_LOAD_FINISHED, so it counts here too.
  if (entry->first_load_finished_us == 0) entry->first_load_finished_us = g_get_monotonic_time();
  ++entry->loads_finished;
}

// The application's own pages name the view they show (document.title): the window takes it, and
// goes back to its own title when the page names none. Other sites' titles are not shown.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  // Runs on each title change. The origin is taken from the view's current URI; no URI, or one
  // that does not parse, counts as a foreign page and gives the window its own title.
  auto* entry = static_cast<WindowEntry*>(data);
  const char* title = webkit_web_view_get_title(view);
  const char* uri = webkit_web_view_get_uri(view);
  const auto url = parse_url(uri ? uri : "");
  const bool own_page = url && url_origin(*url) == entry->shell->app_origin();
  gtk_window_set_title(entry->window, own_page && title && *title ? title : entry->title.c_str());
}

// Its data is the shell, not the entry, so the disconnections by entry in forget() leave this
// running handler alone.
void on_window_destroy(GtkWidget* widget, gpointer data) { static_cast<GtkShell*>(data)->forget(GTK_WINDOW(widget)); }

}  // namespace

// The map's std::less<> compares a string_view with its keys directly, without building a string.
// The pointer stays good until forget() erases the entry.
WindowEntry* GtkShell::find(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowEntry* GtkShell::find(const WebKitWebView* view) const {
  // A linear scan, since the map is keyed by label; a null view matches nothing.
  for (const auto& [label, entry] : windows_)
    if (view && entry->view == view) return entry.get();
  return nullptr;
}

// The order is that of the labels, not of creation. The pointers are borrowed and must not be kept
// past a window's destruction.
std::vector<const WindowEntry*> GtkShell::windows() const {
  std::vector<const WindowEntry*> out;
  for (const auto& [label, entry] : windows_) out.push_back(entry.get());
  return out;
}

bool GtkShell::has_window(std::string_view label) const { return find(label) != nullptr; }

// Checks the label, fills the entry, builds the view and its window, connects the signals, stores
// the entry, and only then loads the first page. The errors all come before any widget exists, so
// a refused window leaves nothing on screen or in the map.
std::optional<std::string> GtkShell::create_window(const WindowSpec& spec) {
  if (spec.label.empty()) return "Fenêtre sans libellé.";
  if (has_window(spec.label)) return "La fenêtre « " + spec.label + " » existe déjà.";

  auto entry = std::make_unique<WindowEntry>();
  entry->shell = this;
  entry->label = spec.label;
  entry->title = spec.title;
  entry->gate = spec.gate;
  entry->opener_origins = spec.opener_origins;
  entry->downloads = spec.downloads;
  entry->created_us = g_get_monotonic_time();

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  // The scripts must be in the content manager before the view is built with it, so that the first
  // page already has the bridge.
  if (auto error = install_bridge(*this, content, spec.label, spec.top_frame_scripts)) return error;

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
  if (!webkit_acceleration)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // Context, session and content manager can only be given at construction; setters could not add
  // them later.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session",
                                            session_.get(), "user-content-manager", content, "settings", settings,
                                            nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(view), spec.min_size.width, spec.min_size.height);

  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.inner_size.width, spec.inner_size.height);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));

  entry->window = GTK_WINDOW(window);
  entry->view = view;
  // The handlers keep this address. It survives the move into the map below, because moving a
  // unique_ptr does not move the object it owns.
  WindowEntry& raw = *entry;
  connect_navigation(raw);
  connect_file_chooser(raw);
  connect_load_failure(raw);
  connect_web_process(raw);
  keep_focus_in_view(raw);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &raw);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), &raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
  // Stored before the load starts, so that a lookup made while the page loads finds the window.
  windows_.emplace(spec.label, std::move(entry));

  webkit_web_view_load_uri(view, spec.url.c_str());
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Software rendering's heap settings keep freed frame buffers: handed back once painting stops.
  if (!webkit_acceleration) paint_.watch(raw);
  return std::nullopt;
}

// Called while the window is being destroyed. Signals and the paint watch hold the raw entry, so
// they are undone before the erase frees it; an unknown window changes nothing.
void GtkShell::forget(GtkWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second->window == window) {
      g_signal_handlers_disconnect_by_data(it->second->view, it->second.get());
      g_signal_handlers_disconnect_by_data(it->second->window, it->second.get());
      PaintWatch::unwatch(*it->second);
      windows_.erase(it);
      // The erase has invalidated the iterator, so the loop must not go on.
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

}  // namespace qel::shell
