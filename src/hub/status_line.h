// The code of an HTTP status line, as the answer's header lines arrive.
#pragma once

#include <optional>
#include <string_view>

namespace qel::hub::detail {

// "HTTP/1.1 200 OK\r\n" → 200: the three digits after the version, from 100 to 999, followed by
// a space, the line's end or nothing. Any other line (a header, a malformed status) → nothing.
std::optional<int> status_code(std::string_view line);

}  // namespace qel::hub::detail
