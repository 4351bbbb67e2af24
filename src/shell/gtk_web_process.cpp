/*
 * Brings a window back after its web process has died, or stops trying when deaths come too close
 * together. The termination handler picks between the two and leaves the reason in the entry; the
 * load handler passes that reason to the page at the end of the next load. Both get the
 * WindowEntry as a raw pointer, so it must outlive the connections: GtkShell::forget cuts them
 * before erasing it.
 */
#include "shell/gtk_web_process.h"

#include <string>

#include "shell/gtk_shell.h"
#include "shell/gtk_load_failure.h"

namespace qel::shell {
namespace {

constexpr gint64 kCrashLoopUs = 10'000'000;

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  const char* uri = webkit_web_view_get_uri(view);
  // A death at 100 s reloads; one at 104 s shows the notice and zeroes the stamp, so one at 106 s
  // reloads again.
  if (entry->crash_reload_us && now - entry->crash_reload_us < kCrashLoopUs) {
    entry->crash_reload_us = 0;
    entry->restore_notice.clear();
    show_notice(view, LoadFailure::page_stopped, "", uri ? uri : "", false);
    return;
  }
  entry->crash_reload_us = now;
  entry->restore_notice = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed";
  g_message("web process of window %s ended (%s): reloading", entry->label.c_str(), entry->restore_notice.c_str());
  webkit_web_view_reload(view);
}

// The page that came back hears why, once its scripts have run.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event != WEBKIT_LOAD_FINISHED || entry->restore_notice.empty()) return;
  // The reason is spliced in unescaped: it is only ever "memory" or "crashed".
  const std::string script = "window.dispatchEvent(new CustomEvent(\"qel:page-restored\", {detail: {reason: \"" +
                             entry->restore_notice + "\"}}));";
  // Cleared so that later loads announce nothing.
  entry->restore_notice.clear();
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void connect_web_process(WindowEntry& entry) {
  g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &entry);
  g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

}  // namespace qel::shell
