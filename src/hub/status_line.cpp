/*
 * Reads the code by position from the first space and gives up at the first mismatch.
 */
#include "hub/status_line.h"

namespace qel::hub::detail {

std::optional<int> status_code(std::string_view line) {
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const auto space = line.find(' ');
  if (space == std::string_view::npos || line.size() - space - 1 < 3) return std::nullopt;
  const std::string_view digits = line.substr(space + 1, 3);
  int code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  if (code < 100) return std::nullopt;
  // Cannot throw: at least three characters follow the space, so space + 4 is at most the size.
  const std::string_view after = line.substr(space + 4);
  if (!after.empty() && after[0] != ' ' && after[0] != '\r' && after[0] != '\n') return std::nullopt;
  return code;
}

}  // namespace qel::hub::detail
