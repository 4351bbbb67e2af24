/*
 * Brings the existing windows forward, main before journal, then passes a --journal request to
 * open_workspace, whose reply is only used to log a failure to stderr.
 */
#include "host/relaunch.h"

#include <algorithm>
#include <cstdio>

#include "host/windows.h"

namespace qel::host {

void on_relaunch(shell::Shell& shell, const std::vector<std::string>& args) {
  for (const char* label : {kMainLabel, kJournalLabel})
    if (shell.has_window(label)) shell.focus_window(label);
  if (std::find(args.begin(), args.end(), "--journal") != args.end()) {
    open_workspace(shell, "local-journal", [](shell::InvokeResult r) {
      if (!r.ok) std::fprintf(stderr, "qel-vaza : %s\n", r.error.c_str());
    });
  }
}

}  // namespace qel::host
