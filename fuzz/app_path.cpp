// The app scheme's file paths: a qel:// address parsed, then its path decoded, against GLib's
// own unescaping of a segment (which the scheme used before).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/url.h"

namespace {

std::string glib_decoded(std::string_view s) {
  char* decoded = g_uri_unescape_segment(s.data(), s.data() + s.size(), nullptr);
  std::string out = decoded ? std::string(decoded) : std::string(s);
  g_free(decoded);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (qel::shell::percent_decoded(text) != glib_decoded(text)) __builtin_trap();
  const auto url = qel::shell::parse_url("qel://app/" + std::string(text));
  if (!url) return 0;
  const std::string path = qel::shell::percent_decoded(url->path);
  if (path != glib_decoded(url->path)) __builtin_trap();
  // What reaches the file table never holds NUL.
  if (path.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
