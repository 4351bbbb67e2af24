#include "host/app.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands.h"
#include "host/config.h"
#include "host/data_lock.h"
#include "host/page_scripts.h"
#include "host/relaunch.h"
#include "host/windows.h"
#include "hub/hub_settings.h"
#include "hub/hub.h"
#include "shell/closing_notice.h"
#include "shell/shell.h"

namespace qel::host {
namespace {

void print_help() {
  std::printf(
      "Utilisation : qel-vaza [--journal]\n"
      "\n"
      "%s — espace membre et journal de trading local.\n"
      "\n"
      "  --journal   ouvre aussi le journal local au démarrage\n"
      "  --help      affiche cette aide\n"
      "  --version   affiche la version\n",
      config::kProductName);
}

}  // namespace

int run(int argc, char** argv) {
  bool open_journal = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      print_help();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", config::kProductName, config::kVersion);
      return 0;
    }
    if (arg == "--journal") {
      open_journal = true;
      continue;
    }
    std::fprintf(stderr, "qel-vaza : option inconnue : %s\n", argv[i]);
    std::fprintf(stderr, "Essaie « qel-vaza --help ».\n");
    return 2;
  }

  // A closed standard output must not end the process when the gate writes its line.
  std::signal(SIGPIPE, SIG_IGN);

#ifdef QEL_TEST_HOOKS
  // Test builds only: the hub of the running test, on a free port it chose, so that tests never
  // meet a hub already listening on 127.0.0.1:8791. Release builds have no trace of this.
  if (const char* hub_url = std::getenv("QEL_TEST_HUB_URL"); hub_url && *hub_url) {
    hub::Settings settings = hub::current_settings();
    settings.hub_base_url = hub_url;
    hub::override_settings_for_tests(settings);
  }
  // The same for the studio's health address.
  if (const char* studio_url = std::getenv("QEL_TEST_STUDIO_HEALTH_URL"); studio_url && *studio_url) {
    hub::Settings settings = hub::current_settings();
    settings.studio_health_url = studio_url;
    hub::override_settings_for_tests(settings);
  }
#endif

  shell::AppConfig app_config;
  app_config.application_id = config::kBundleIdentifier;
  app_config.args.assign(argv + 1, argv + argc);
  if (config::kUseDevServer) app_config.dev_server_url = config::kDevServerUrl;
  app_config.cancel_work = hub::cancel_exchanges;

  // Taken before anything runs, kept until the process ends. A later launch in the same desktop
  // session finds it taken and hands over to the first over D-Bus; only one that becomes the
  // running instance, from another session, is refused.
  DataLock lock = DataLock::take(shell::web_data_folder(app_config.application_id));
  if (lock.state() == DataLock::State::unavailable)
    std::fprintf(stderr, "qel-vaza : dossier de données sans verrou : %s\n", lock.error().c_str());
  bool refused = false;

  std::string page_script = MEMBER_SITE_PAGE_SCRIPT;
  auto setup = [page_script = std::move(page_script), open_journal, &lock,
                &refused](shell::Shell& shell) -> std::optional<std::string> {
    // The other instance may have ended since.
    if (lock.state() == DataLock::State::busy) lock = DataLock::take(shell::web_data_folder(config::kBundleIdentifier));
    if (lock.state() == DataLock::State::busy) {
      refused = true;
      std::fprintf(stderr, "qel-vaza : %s\n", kDataFolderBusy);
      shell::show_closing_notice(config::kProductName, kDataFolderBusy);
      return std::nullopt;
    }
    if (auto error = setup_main_window(shell, page_script)) return error;
    if (open_journal) {
      open_workspace(shell, "local-journal", [](shell::InvokeResult r) {
        if (!r.ok) std::fprintf(stderr, "qel-vaza : %s\n", r.error.c_str());
      });
    }
    return std::nullopt;
  };

  shell::RunOutcome outcome = shell::run_application(app_config, setup, dispatch, on_relaunch);
  switch (outcome.kind) {
    case shell::RunOutcome::Kind::ok:
      return refused ? 1 : 0;
    case shell::RunOutcome::Kind::setup_failed:
      std::fprintf(stderr, "qel-vaza : erreur fatale : la fenêtre principale n'a pas pu être créée : %s\n",
                   outcome.error.c_str());
      return 1;
    case shell::RunOutcome::Kind::run_failed:
      std::fprintf(stderr, "qel-vaza : erreur fatale : l'exécution de l'application a échoué : %s\n",
                   outcome.error.c_str());
      return 1;
  }
  return 1;
}

}  // namespace qel::host
