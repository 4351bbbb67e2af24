// The invoke bridge: the page scripts at document start and the script-message handler that
// hands the relay's messages to the shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

namespace qel::shell {

class GtkShell;

// Installs the bridge's handler and scripts, then `top_frame_scripts`, into the content manager
// of the window labelled `label`; the error text when the handler cannot be registered.
std::optional<std::string> install_bridge(GtkShell& shell, WebKitUserContentManager* content,
                                          const std::string& label,
                                          const std::vector<std::string>& top_frame_scripts);

}  // namespace qel::shell
