// How deeply JSON text nests arrays and objects, read from the text itself so that a recursive
// parser or writer is never handed a value nested without end.
#pragma once

#include <cstddef>
#include <string_view>

namespace qel {

// The deepest nesting of arrays and objects in `text` (brackets inside strings are text). Stops
// reading once past `limit`, so the answer is exact up to `limit` and `limit + 1` beyond it.
inline int json_nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace qel
