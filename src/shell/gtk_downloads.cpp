#include "shell/gtk_downloads.h"

#include <string>

#include <nlohmann/json.hpp>

#include "shell/downloads.h"
#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

void on_save_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The dialog's and the download's references were taken for this answer.
  g_autoptr(GtkNativeDialog) owned_dialog = dialog;
  g_autoptr(WebKitDownload) download = static_cast<WebKitDownload*>(data);
  auto* shell = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(dialog), "qel-shell"));
  g_autoptr(GFile) file =
      response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
  g_autofree char* path = file ? g_file_get_path(file) : nullptr;
  if (path) {
    g_autofree char* folder = g_path_get_dirname(path);
    shell->last_save_folder = folder;
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked before replacing
    webkit_download_set_destination(download, path);
  } else {
    webkit_download_cancel(download);  // nothing is written and nothing is said
  }
}

// Where a page's file goes: the desktop's "Enregistrer sous" dialog (GTK's, in French), opened in
// the folder used last or else the download folder, with the page's name filled in; GTK asks
// before it replaces a file. Test builds that set a download folder save there without asking,
// under a free name.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const std::string name = download_file_name(suggested ? suggested : "");
#ifdef QEL_TEST_HOOKS
  if (!shell->test.download_dir.empty()) {
    const std::string folder = shell->download_folder();
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::string path = free_download_path(
        folder, name, [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
    webkit_download_set_destination(download, path.c_str());
    return TRUE;
  }
#endif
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

void dispatch_to_page(WebKitWebView* view, const char* event, const nlohmann::json& detail) {
  const std::string script = std::string("window.dispatchEvent(new CustomEvent(\"") + event + "\", {detail: " +
                             detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "}));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A save that fails (a full disk, a folder that cannot be written) tells the page which file
// and why, in French then in the system's words; one the user cancelled says nothing.
void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), "qel-failed", GINT_TO_POINTER(1));
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return;
  const char* destination = webkit_download_get_destination(download);
  g_autofree char* name = destination ? g_path_get_basename(destination) : nullptr;
  g_autofree char* folder = destination ? g_path_get_dirname(destination) : nullptr;
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 needed = response ? webkit_uri_response_get_content_length(response) : 0;
  // The engine only says that the load was cancelled: the folder tells why.
  SaveFailure failure{"erreur d'écriture", error && error->message ? error->message : ""};
  if (folder)
    if (auto found = diagnose_save_folder(folder, needed)) failure = *found;
  dispatch_to_page(view, "qel:file-save-failed",
                   {{"name", name ? name : ""}, {"reason", failure.reason}, {"detail", failure.system}});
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
  dispatch_to_page(view, "qel:file-saved", {{"name", name}, {"folder", folder}, {"folderUrl", folder_uri}});
}

void on_download_finished(WebKitDownload* download, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* destination = webkit_download_get_destination(download);
  if (destination && !g_object_get_data(G_OBJECT(download), "qel-failed")) {
#ifdef QEL_TEST_HOOKS
    shell->test.finished_downloads.emplace_back(destination);
#endif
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
#ifdef QEL_TEST_HOOKS
    ++shell->test.refused_downloads;
#endif
    webkit_download_cancel(download);
    return;
  }
  shell->track_download(download);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), shell);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), shell);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), shell);
}

}  // namespace

void connect_downloads(GtkShell& shell, WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &shell);
}

}  // namespace qel::shell
