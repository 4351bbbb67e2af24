/*
 * Answers a page's request for files with a native dialog that outlives the signal handler. The
 * handler builds and shows the dialog, then returns at once; the user's answer arrives later in
 * the response callback, which either hands the chosen paths to the request or cancels it. The
 * request travels between the two as the callback's data, with a reference of its own.
 */
#include "shell/gtk_file_chooser.h"

#include <string>
#include <vector>

#include "shell/file_filters.h"
#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

void select_files(WebKitFileChooserRequest* request, const std::vector<std::string>& paths) {
  std::vector<const char*> files;
  for (const auto& p : paths) files.push_back(p.c_str());
  // WebKit finds the end of the array by this null; the other pointers borrow from `paths`, which
  // must outlive the call.
  files.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, files.data());
}

void on_file_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The dialog's and the request's references were taken for this answer.
  g_autoptr(GtkNativeDialog) owned_dialog = dialog;
  g_autoptr(WebKitFileChooserRequest) request = static_cast<WebKitFileChooserRequest*>(data);
  if (response != GTK_RESPONSE_ACCEPT) {
    webkit_file_chooser_request_cancel(request);
    return;
  }
  g_autoptr(GListModel) chosen = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
  std::vector<std::string> paths;
  for (guint i = 0; i < g_list_model_get_n_items(chosen); ++i) {
    g_autoptr(GFile) file = G_FILE(g_list_model_get_item(chosen, i));
    g_autofree char* path = g_file_get_path(file);
    // A file with no local path (a remote location, say) gives null and is left out, so fewer
    // files than were chosen may reach the page.
    if (path) paths.emplace_back(path);
  }
  select_files(request, paths);
}

// A French dialog whose filters follow the input's accept attribute.
gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
#ifdef QEL_TEST_HOOKS
  if (entry->shell->test.chosen_files) {
    select_files(request, *entry->shell->test.chosen_files);
    return TRUE;
  }
#endif
  std::vector<std::string> types;
  // The list is null when the input has no accept attribute, which leaves `types` empty.
  for (const gchar* const* t = webkit_file_chooser_request_get_mime_types(request); t && *t; ++t)
    types.emplace_back(*t);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(multiple ? "Choisir des fichiers" : "Choisir un fichier", entry->window,
                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Ouvrir", "_Annuler");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  for (const FileFilterSpec& spec : chooser_filters(types)) {
    g_autoptr(GtkFileFilter) filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, spec.name.c_str());
    for (const auto& suffix : spec.suffixes) gtk_file_filter_add_suffix(filter, suffix.c_str());
    // A GTK filter without rules matches nothing, so a spec with no suffixes gets a pattern that
    // shows every file.
    if (spec.suffixes.empty()) gtk_file_filter_add_pattern(filter, "*");
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser keeps its own reference
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_chooser_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  // TRUE keeps WebKit from running its own chooser for the same request.
  return TRUE;
}

}  // namespace

// The handler keeps the entry's address, so the entry must not move or go while it is connected.
void connect_file_chooser(WindowEntry& entry) {
  g_signal_connect(entry.view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), &entry);
}

}  // namespace qel::shell
