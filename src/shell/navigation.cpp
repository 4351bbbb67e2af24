/*
 * Compares the URL's scheme with a fixed list, then with the application's; an empty scheme fails.
 */
#include "shell/navigation.h"

namespace qel::shell {

bool view_can_show(const Url& url, std::string_view app_scheme) {
  for (std::string_view scheme : {"http", "https", "file", "about", "data", "blob"})
    if (url.scheme == scheme) return true;
  return !url.scheme.empty() && url.scheme == app_scheme;
}

}  // namespace qel::shell
