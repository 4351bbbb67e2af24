// A page that cannot be reached: the French notice in place of WebKit's English one.
#pragma once

#include <string_view>

#include <webkit/webkit.h>

#include "shell/unreachable_page.h"

namespace qel::shell {

struct WindowEntry;

void connect_load_failure(WindowEntry& entry);

// Shows the notice in place of `uri`, at that address (not as an alternate page, whose
// document is about:blank): the notice's journal button then speaks for the page that could
// not be shown.
void show_notice(WebKitWebView* view, LoadFailure failure, std::string_view message, std::string_view uri,
                 bool offer_journal);

}  // namespace qel::shell
