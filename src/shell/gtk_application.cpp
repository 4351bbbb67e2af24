// The application: rendering and locale set before GTK starts, one instance per user, the
// event loop.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk_shell.h"
#include "shell/heap_release.h"
#include "shell/js_heap.h"
#include "shell/locale_env.h"
#include "shell/render_policy.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace qel::shell {

void post_to_main(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

RunOutcome run_application(const AppConfig& config, SetupHook setup, CommandHandler handler, RelaunchHook relaunch) {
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
  // Before any web process starts: the JavaScript heaps sized for the web processes' budget.
  const char* heap_given = g_getenv(kJsHeapVariable);
  if (auto heap = js_heap_setting(heap_given ? std::optional<std::string>(heap_given) : std::nullopt)) {
    g_setenv(heap->name.c_str(), heap->value.c_str(), TRUE);
    state.render.environment.push_back(*heap);
  }

  // Before GTK reads the locale and before any web process inherits the environment.
  use_french_messages();
  // Windows are told apart by their class (WM_CLASS, both halves), which desktops match against
  // the desktop entry's name and StartupWMClass: the application id, not the executable's name.
  g_set_prgname(config.application_id.c_str());
  g_autoptr(GtkApplication) app = gtk_application_new(config.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  auto on_activate = +[](GtkApplication* app, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (s->started) return;
    s->started = true;
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, s->config->application_id.c_str());
#endif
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
