// The host's view of the desktop web-view shell: plain C++ types only, so the host logic can be
// driven by a fake shell in tests. The WebKitGTK implementation lives in gtk_shell.cpp.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/url.h"

namespace qel::shell {

// The outcome of a command: a JSON value for the page, or a plain text the promise rejects with.
using InvokeResult = CommandResult;

// Settles one invocation. Call it once, on the main thread.
using Reply = std::function<void(InvokeResult)>;

// Who sent an invocation, as told by the shell's isolated relay in the sending frame.
struct Sender {
  std::string window_label;
  std::string origin;  // the frame's location.origin, "null" for opaque origins
  bool top_frame = false;
  std::string path = {};  // the document's path when it loaded (history changes do not alter it)
};

struct Invocation {
  std::string command;
  // The arguments as the page's JSON text, read by the host only once the sender is accepted.
  std::string args;
  Sender sender;
};

class Shell;
// Dispatches one invocation; must settle `reply` exactly once (now or later, on the main thread).
using CommandHandler = std::function<void(Shell&, const Invocation&, Reply)>;

// Called before every navigation of the window's web view (main frame and subframes);
// false cancels it. Unparseable targets are passed as a Url with an empty scheme.
using NavigationGate = std::function<bool(const Url&)>;

struct Size {
  int width = 0;
  int height = 0;
};

struct WindowSpec {
  std::string label;  // window and web-view label
  std::string title;
  std::string url;    // first page
  Size inner_size;
  Size min_size;
  std::optional<std::string> user_agent;       // replaces the default for every request
  std::vector<std::string> top_frame_scripts;  // run at document start in the main frame
  NavigationGate gate;                         // empty: every navigation proceeds
  std::vector<std::string> opener_origins;     // top-level origins allowed to use the opener
  bool downloads = false;                      // its pages may save files; others are refused
};

// Text of the rejection for a command that does not exist.
std::string unknown_command_error(std::string_view name);

class Shell {
 public:
  virtual ~Shell() = default;

  virtual bool has_window(std::string_view label) const = 0;
  // Creates, shows and focuses a window; returns the error text when it cannot.
  virtual std::optional<std::string> create_window(const WindowSpec& spec) = 0;
  // Brings the window to the front with the keyboard focus; the error text when it cannot.
  virtual std::optional<std::string> focus_window(std::string_view label) = 0;
  // Opens a URL in the default browser; `done` gets the error text, if any, on the main thread.
  virtual void open_url(const std::string& url,
                        std::function<void(std::optional<std::string>)> done) = 0;
  // Runs `work` on the worker pool and settles `reply` with its result on the main thread. When
  // no thread has taken `work` by `expires`, it runs at once anyway, on the pool's timekeeper: it
  // must then return without waiting (an async command whose limit is over sends nothing).
  virtual void spawn(std::function<InvokeResult()> work, Reply reply,
                     std::chrono::steady_clock::time_point expires) = 0;
  // URL of an embedded file at the application's own origin (or on the development server).
  virtual std::string app_url(std::string_view path) const = 0;
  virtual std::string app_origin() const = 0;
};

struct AppConfig {
  std::string application_id;    // also the folder name of the persistent web-view data, and the
                                 // D-Bus name that keeps one instance per user
  std::vector<std::string> args; // the command line after the program name
  std::string dev_server_url;    // empty: serve the embedded files through the custom scheme
  // Called once the event loop has ended, before the worker threads are joined: ends the work in
  // flight (the hub's exchanges) so that quitting never waits for it.
  std::function<void()> cancel_work;
};

// The setup hook runs once when the event loop is ready; a returned text is a fatal error.
using SetupHook = std::function<std::optional<std::string>(Shell&)>;

struct RunOutcome {
  enum class Kind { ok, setup_failed, run_failed } kind = Kind::ok;
  std::string error;
};

// Runs in the first instance when the application is launched again (one instance per user):
// `args` is the later launch's command line after the program name. That launch then exits 0.
using RelaunchHook = std::function<void(Shell&, const std::vector<std::string>& args)>;

// Builds the application and runs the event loop until it ends; in a later launch, hands the
// command line to the running instance and returns at once.
RunOutcome run_application(const AppConfig& config, SetupHook setup, CommandHandler handler,
                           RelaunchHook relaunch = {});

}  // namespace qel::shell
