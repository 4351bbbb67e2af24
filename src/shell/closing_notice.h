// Start-up refusals that the trader must see: a small window with a text and a close button,
// shown instead of the application's windows. Plain C++ interface; GTK inside.
#pragma once

#include <string>

namespace qel::shell {

// The folder where the web views keep the trader's data (IndexedDB, local storage).
std::string web_data_folder(const std::string& application_id);

// Shows the notice from the setup hook, while no other window is open; closing it ends the
// application.
void show_closing_notice(const std::string& title, const std::string& text);

}  // namespace qel::shell
