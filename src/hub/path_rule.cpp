/*
 * Checks a relay path twice, once as written and once on a copy with encoded dots made plain.
 */
#include "hub/path_rule.h"

#include <string>

namespace qel::hub::detail {
namespace {

std::string with_encoded_dots_decoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Needs both characters after "%": a trailing "%2" is copied unchanged, while "/a/.%2E/b"
    // becomes "/a/../b".
    if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '2' && (path[i + 2] == 'e' || path[i + 2] == 'E')) {
      out.push_back('.');
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

}  // namespace

bool hub_path_allowed(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find("..") == std::string_view::npos &&
         with_encoded_dots_decoded(path).find("..") == std::string::npos;
}

}  // namespace qel::hub::detail
