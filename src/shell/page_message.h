// What the isolated relay of a page sends the shell, read without GTK: an invocation of a
// command, or a link handed to the URL opener; and the rule for which pages may open links.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/shell.h"

namespace qel::shell {

inline constexpr const char* kInvalidPageMessage = "Message de page invalide.";
inline constexpr const char* kLinkRefused = "Ouverture de lien non autorisée pour cette page.";

// A link click that the relay hands to the opener.
struct OpenRequest {
  std::string url;
  Sender sender;
};

// The message, or the rejection text when it is not one the relay sends.
using PageMessage = std::variant<Invocation, OpenRequest, std::string>;

// Reads one relay message (JSON text) received in the window labelled `label`. Its members are
// flat: the invocation's arguments stay JSON text inside it, so nothing the page chose is
// parsed into a value here.
PageMessage read_page_message(std::string_view label, std::string_view text);

// The opener takes http, https, mailto and tel links, from the top-level document of an origin
// that the window grants it to.
bool may_open_link(const OpenRequest& request, const std::vector<std::string>& opener_origins);

}  // namespace qel::shell
