// The opener's rule: which link, from which sender, reaches the desktop's browser. The input is
// the link, then a zero byte and the sender's origin, then a last byte for its top-ness.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_message.h"

using namespace qel::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size - 1);
  const bool top = data[size - 1] & 1;
  const std::size_t zero = text.find('\0');
  const std::string url(text.substr(0, zero));
  const std::string origin(zero == std::string_view::npos ? "qel://app" : text.substr(zero + 1));

  const std::vector<std::string> granted = {"qel://app", "https://kestramovila.com"};
  const std::set<std::string> saved = {"file:///home/t/Documents/"};
  const OpenRequest request{url, Sender{"vaza_trader", origin, top}};
  const bool link = may_open_link(request, granted);
  const bool any = may_open(request, granted, saved);
  const bool sender_granted = top && std::find(granted.begin(), granted.end(), origin) != granted.end();

  // Only a granted top-level document ever opens anything, and only what the rule names.
  if (any && !sender_granted) __builtin_trap();
  if (link && !any) __builtin_trap();
  const auto parsed = parse_url(url);
  const bool scheme_ok = parsed && (parsed->scheme == "http" || parsed->scheme == "https" ||
                                    parsed->scheme == "mailto" || parsed->scheme == "tel");
  if (link != (sender_granted && scheme_ok)) __builtin_trap();
  if (any != (sender_granted && (scheme_ok || saved.count(url)))) __builtin_trap();
  // A file: URL reaches the opener only as a folder this shell saved into.
  if (any && parsed && parsed->scheme == "file" && !saved.count(url)) __builtin_trap();
  return 0;
}
