// What the isolated relay of a page sends the shell, read without GTK: an invocation of a
// command, or a link handed to the URL opener; and the rule for which pages may open links.
//
// A message is one line of JSON, the envelope (kind, sender, command or link), then for an
// invocation a line feed and the page's arguments as it wrote them. The envelope is all that is
// parsed here: the arguments are read by the host only once it has accepted the sender.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/shell.h"

namespace qel::shell {

inline constexpr const char* kInvalidPageMessage = "Message de page invalide.";
inline constexpr const char* kPageMessageTooLarge = "Message de page refusé : il dépasse 1 Mio.";
inline constexpr const char* kLinkRefused = "Ouverture de lien non autorisée pour cette page.";

// The host refuses arguments past 1 MiB; the envelope gets room beside them. Anything larger is
// refused on its size alone, before it is copied or parsed.
inline constexpr std::size_t kMaxPageMessageBytes = (std::size_t{1} << 20) + (std::size_t{64} << 10);

// A link click that the relay hands to the opener.
struct OpenRequest {
  std::string url;
  Sender sender;
};

// The message, or the rejection text when it is not one the relay sends.
using PageMessage = std::variant<Invocation, OpenRequest, std::string>;

// Reads one relay message received in the window labelled `label`. Never throws: any member of
// the wrong type makes the message invalid.
PageMessage read_page_message(std::string_view label, std::string_view text);

// The opener takes http, https, mailto and tel links, from the top-level document of an origin
// that the window grants it to.
bool may_open_link(const OpenRequest& request, const std::vector<std::string>& opener_origins);

// The same, or a folder this shell saved a file into (a file: URI ending in /, among
// `saved_folders`), shown at a granted top-level document's request.
bool may_open(const OpenRequest& request, const std::vector<std::string>& opener_origins,
              const std::set<std::string>& saved_folders);

}  // namespace qel::shell
