#include "shell/gtk_focus.h"

#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

// GTK's focus chain goes on from the page's last control to an internal child of the web view,
// and the keyboard stays there for good: taken back to the view, whose page then starts again
// from its other end (after one stop on the page itself, as a browser's page makes one on its
// chrome).
void on_focus_widget_changed(GtkWindow* window, GParamSpec*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  GtkWidget* view = GTK_WIDGET(entry->view);
  GtkWidget* focus = gtk_window_get_focus(window);
  // Popovers of the page (a <select>'s list) are natives of their own and keep their focus.
  const bool lost = !focus || (focus != view && gtk_widget_is_ancestor(focus, view) &&
                               gtk_widget_get_native(focus) == GTK_NATIVE(window));
  if (lost && gtk_window_is_active(window)) gtk_widget_grab_focus(view);
}

}  // namespace

void keep_focus_in_view(WindowEntry& entry) {
  g_signal_connect(entry.window, "notify::focus-widget", G_CALLBACK(on_focus_widget_changed), &entry);
}

}  // namespace qel::shell
