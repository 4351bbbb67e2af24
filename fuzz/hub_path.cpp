// The relay's hub path rule, against a plain reading of it: a path is refused exactly when it
// does not start with "/" or when decoding its escapes once gives two dots in a row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hub/path_rule.h"

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every %XX escape decoded once, as a hub would before resolving the path.
std::string decoded_once(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const bool allowed = qel::hub::detail::hub_path_allowed(path);
  const bool expected = !path.empty() && path[0] == '/' && decoded_once(path).find("..") == std::string::npos;
  if (allowed != expected) __builtin_trap();
  return 0;
}
