// Which paths the relay may send to the hub.
#pragma once

#include <string_view>

namespace qel::hub::detail {

// A hub path starts with "/" and never holds two dots in a row, counting a dot written "%2e" or
// "%2E" as a dot: a hub that decodes the path before resolving it would otherwise see a "..".
bool hub_path_allowed(std::string_view path);

}  // namespace qel::hub::detail
