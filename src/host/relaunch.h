// What the running instance does when the application is launched again (one instance per
// user): the later launch's command line arrives here.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.h"

namespace qel::host {

// The windows come forward, and with --journal the journal window opens, or comes forward last
// so that it is on top. Any other word is ignored: the later launch has already exited.
void on_relaunch(shell::Shell& shell, const std::vector<std::string>& args);

}  // namespace qel::host
