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

// The decision alone: exactly the member site's scheme (https) and host, and the root or an
// allowed path.
bool member_url_allowed(const shell::Url& url, std::string_view member_site_scheme,
                        std::string_view member_site_host);

// True for the member-site pages that the page script keeps on a full load (the desk, the login
// pages and the sign-in callbacks); it sends every other page back to the desk.
bool member_page_kept(std::string_view path);

// The gate: the decision for the configured member site; a refusal writes one line to stdout.
bool member_navigation_allowed(const shell::Url& url);

}  // namespace qel::host
