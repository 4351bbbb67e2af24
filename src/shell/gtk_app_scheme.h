// The application's own origin: the custom scheme that serves the embedded files.
#pragma once

#include <webkit/webkit.h>

namespace qel::shell {

// Registers the scheme on `context`, as a secure origin (IndexedDB, crypto, the clipboard).
void register_app_scheme(WebKitWebContext* context);

}  // namespace qel::shell
