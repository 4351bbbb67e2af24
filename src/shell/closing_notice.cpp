/*
 * Finds the web data folder under the user's data directory and builds the start-up notice as one
 * fixed-size GTK window. The notice function returns once the window is presented; the button's
 * click later destroys it.
 */
#include "shell/closing_notice.h"

#include <gtk/gtk.h>

namespace qel::shell {

std::string web_data_folder(const std::string& application_id) {
  // The returned std::string copies the path before g_autofree releases the buffer.
  g_autofree char* folder = g_build_filename(g_get_user_data_dir(), application_id.c_str(), nullptr);
  return folder;
}

void show_closing_notice(const std::string& title, const std::string& text) {
  GtkWidget* window = gtk_window_new();
  // Held by the application: closing the last window ends it.
  if (GApplication* app = g_application_get_default()) gtk_window_set_application(GTK_WINDOW(window), GTK_APPLICATION(app));
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_margin_top(box, 24);
  gtk_widget_set_margin_bottom(box, 24);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);
  GtkWidget* label = gtk_label_new(text.c_str());
  // Without wrapping, a long text would stay on one line and widen the window.
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* close = gtk_button_new_with_label("Fermer");
  gtk_widget_set_halign(close, GTK_ALIGN_END);
  // The swapped connection passes the window, not the button, to gtk_window_destroy.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_window_destroy), window);
  gtk_box_append(GTK_BOX(box), label);
  gtk_box_append(GTK_BOX(box), close);
  gtk_window_set_child(GTK_WINDOW(window), box);
  // Lets the Enter key activate the button.
  gtk_window_set_default_widget(GTK_WINDOW(window), close);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace qel::shell
