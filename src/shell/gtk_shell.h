// WebKitGTK 6 + GTK 4 implementation of the shell (internal: only src/shell includes it). The
// class keeps the windows and answers the Shell interface; each GTK concern (app scheme, bridge,
// navigation, file chooser, downloads, load failure, paint, windows, application) has its own
// gtk_*.cpp file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk_object.h"
#include "shell/gtk_paint.h"
#include "shell/render_policy.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace qel::shell {

// The custom scheme and host that serve the embedded files: the application's own origin.
inline constexpr const char* kAppScheme = "qel";
inline constexpr const char* kAppHost = "app";
inline constexpr const char* kBridgeWorld = "qel-bridge";
inline constexpr const char* kBridgeHandler = "qelBridge";

class GtkShell;

struct WindowEntry {
  GtkShell* shell = nullptr;
  std::string label;
  std::string title;              // the window's own title, shown while its page names none
  GtkWindow* window = nullptr;    // owned by GTK; the entry is erased when it is destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  NavigationGate gate;
  std::string refused_uri;  // the last target the gate refused (its load then fails)
  std::vector<std::string> opener_origins;
  bool downloads = false;
  gint64 created_us = 0;
  gint64 first_load_finished_us = 0;  // monotonic clock, 0 until the first page has loaded
  int loads_finished = 0;
  GObjectPtr<GdkFrameClock> frame_clock;  // the window's, while the entry lives (free-heap checks)
  gint64 crash_reload_us = 0;   // when the page was last reloaded after its web process died
  std::string restore_notice;   // why, for the page once it has loaded again ("crashed", "memory")
};

#ifdef QEL_TEST_HOOKS
// What the test control channel sets and reads; test builds only.
struct TestHooks {
  // The opener records URLs instead of starting a browser.
  bool record_opened_urls = false;
  std::vector<std::string> opened_urls;
  // File choosers are answered with these paths, without a dialog.
  std::optional<std::vector<std::string>> chosen_files;
  // Downloads go to this folder without the "Enregistrer sous" dialog.
  std::string download_dir;
  std::vector<std::string> finished_downloads;  // paths, in order
  int refused_downloads = 0;  // cancelled at their start: their window may not save files
};
#endif

class GtkShell final : public Shell {
 public:
  GtkShell(const AppConfig& config, GtkApplication* app, CommandHandler handler);
  ~GtkShell() override;

  bool has_window(std::string_view label) const override;
  std::optional<std::string> create_window(const WindowSpec& spec) override;
  std::optional<std::string> focus_window(std::string_view label) override;
  void open_url(const std::string& url,
                std::function<void(std::optional<std::string>)> done) override;
  void spawn(std::function<InvokeResult()> work, Reply reply,
             std::chrono::steady_clock::time_point expires) override;
  std::string app_url(std::string_view path) const override;
  std::string app_origin() const override;

  // Used by the signal handlers and the test control channel.
  WindowEntry* find(std::string_view label) const;
  WindowEntry* find(const WebKitWebView* view) const;
  std::vector<const WindowEntry*> windows() const;
  void handle_message(const std::string& label, std::string_view text, Reply reply);
  const CommandHandler& handler() const { return handler_; }
  GtkApplication* application() const { return app_; }
  void forget(GtkWindow* window);
  void track_download(WebKitDownload* download);
  void forget_download(WebKitDownload* download);
  PaintWatch& paint() { return paint_; }

  // The folder the user saved into last ("Enregistrer sous" opens there next), and the folders
  // (file: URIs ending in /) where files were saved, which the saving page may show.
  std::string last_save_folder;
  std::set<std::string> saved_folder_uris;
  std::string download_folder() const;
  // Whether web views draw with hardware acceleration (decided at start, render_policy.h).
  bool webkit_acceleration = true;
  // The variables the rendering policy set for this process, which launched programs get back
  // as they were.
  std::vector<EnvSetting> own_environment;
#ifdef QEL_TEST_HOOKS
  TestHooks test;
#endif

 private:
  AppConfig config_;
  GtkApplication* app_;  // owned by run_application, which outlives the shell
  CommandHandler handler_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_;
  std::set<WebKitDownload*> downloads_;  // in progress; their signals reach this shell
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows_;
  PaintWatch paint_;
  WorkerPool pool_;
};

// Runs `fn` on the main loop (callable from any thread).
void post_to_main(std::function<void()> fn);

#ifdef QEL_TEST_HOOKS
// Starts the test control channel when QEL_TEST_CONTROL_SOCKET names a socket path.
void start_test_control(GtkShell& shell);
#endif

}  // namespace qel::shell
