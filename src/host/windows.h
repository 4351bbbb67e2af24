// The two windows: the member-site main window and the journal window, and open_workspace.
#pragma once

#include <optional>
#include <string>

#include "shell/shell.h"

namespace qel::host {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kJournalLabel = "vaza_trader";
inline constexpr const char* kMainTitle = "QEL Vaza — Mon espace";
inline constexpr const char* kJournalTitle = "QEL Vaza — Journal local historique";
inline constexpr const char* kMemberUserAgent = "QELVaza/1.0 (KESTRAMOVILA VIP Desktop; macOS)";

inline constexpr const char* kMainWindowMissing = "Fenêtre Reze DAD introuvable.";
inline constexpr const char* kOwnerRefused = "Cet espace est réservé à l'équipe KESTRAMOVILA.";
inline constexpr const char* kUnknownSpacePrefix = "Espace inconnu : ";

shell::WindowSpec main_window_spec(std::string page_script);
shell::WindowSpec journal_window_spec(const shell::Shell& shell);

// The setup hook: creates the main window; the error text when it cannot.
std::optional<std::string> setup_main_window(shell::Shell& shell, std::string page_script);

// Focuses or opens the window or page of a space; settles `reply` with null or a French text.
void open_workspace(shell::Shell& shell, const std::string& space, shell::Reply reply);

}  // namespace qel::host
