/*
 * Decides which URLs the main window may show and which member pages may stay loaded.
 * member_url_allowed compares scheme, host and path, and member_navigation_allowed applies it to
 * the configured site and reports a refusal on standard output. member_page_kept is a separate
 * test on the path alone, which sender_allowed also uses.
 */
#include "host/gate.h"

#include <cerrno>
#include <unistd.h>

#include "host/config.h"

namespace qel::host {
namespace {

// One write(2) of the whole line, so lines of successive refusals never interleave. A closed
// standard output does not change the decision.
void write_refusal_line() {
  std::string_view line = kRefusedNavigationLine;
  while (!line.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
    // Interrupted and partial writes are resumed; any other result drops the rest of the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

bool member_url_allowed(const shell::Url& url, std::string_view member_site_scheme,
                        std::string_view member_site_host) {
  if (url.scheme != member_site_scheme) return false;
  if (!url.has_host || url.host.empty() || url.host != member_site_host) return false;
  const std::string_view path = url.path;
  if (path == "/") return true;
  // A prefix matches whole path segments: "/vaza" admits "/vaza" and "/vaza/vip" but not "/vazar",
  // whose next character is not a slash.
  for (std::string_view prefix : MEMBER_SITE_PATHS) {
    if (path == prefix) return true;
    if (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
        path[prefix.size()] == '/')
      return true;
  }
  return false;
}

bool member_page_kept(std::string_view path) {
  constexpr std::string_view desk = "/vaza/vip";
  const bool on_desk = path == desk || (path.starts_with(desk) && path.size() > desk.size() && path[desk.size()] == '/');
  return on_desk || path.starts_with("/compte/login") || path.starts_with("/api/auth/");
}

bool member_navigation_allowed(const shell::Url& url) {
  if (member_url_allowed(url, config::kMemberSiteScheme, config::kMemberSiteHost)) return true;
  write_refusal_line();
  return false;
}

}  // namespace qel::host
