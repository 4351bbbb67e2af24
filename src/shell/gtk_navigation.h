// Navigation: each window's gate, new-window requests, and links its view cannot show.
#pragma once

namespace qel::shell {

struct WindowEntry;

// Connects the policy handlers of the entry's web view.
void connect_navigation(WindowEntry& entry);

}  // namespace qel::shell
