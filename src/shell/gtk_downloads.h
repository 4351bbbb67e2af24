// Files that pages save: where they go, and what the saving page is told.
#pragma once

#include <webkit/webkit.h>

namespace qel::shell {

class GtkShell;

// Follows the session's downloads: only windows made to save files may.
void connect_downloads(GtkShell& shell, WebKitNetworkSession* session);

}  // namespace qel::shell
