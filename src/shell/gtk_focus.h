// Keyboard focus: Tab past the page's last control (or Shift+Tab past its first) comes back
// into the page at its other end, as a browser's page does, instead of leaving the window with
// no focus at all (the web view is the window's only widget).
#pragma once

namespace qel::shell {

struct WindowEntry;

void keep_focus_in_view(WindowEntry& entry);

}  // namespace qel::shell
