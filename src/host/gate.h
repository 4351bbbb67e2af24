// The member-site navigation gate of the main window.
#pragma once

#include <array>
#include <string_view>

#include "shell/url.h"

namespace qel::host {

// Path prefixes the main window may show, in order.
inline constexpr std::array<std::string_view, 16> MEMBER_SITE_PATHS{
    "/vaza",    "/compte",      "/academy", "/blog",    "/news",
    "/preuves", "/equipe",      "/copytrading", "/resultats-vardo", "/edge-lab",
    "/broker",  "/tarifs",      "/vip",     "/contact", "/legal",
    "/api/auth",
};

inline constexpr std::string_view kRefusedNavigationLine = "[qel-desk] navigation hors espace VIP\n";

// The decision alone: https, exactly `member_site_host`, and the root or an allowed path.
bool member_url_allowed(const shell::Url& url, std::string_view member_site_host);

// The gate: the decision for the configured member site; a refusal writes one line to stdout.
bool member_navigation_allowed(const shell::Url& url);

}  // namespace qel::host
