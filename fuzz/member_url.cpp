// The member-site URL rule: the URL parser, the gate's decision and the page-kept rule.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/gate.h"
#include "shell/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = qel::shell::parse_url(text);
  if (!url) return 0;
  (void)qel::shell::url_origin(*url);
  const bool allowed = qel::host::member_url_allowed(*url, "https", "kestramovila.com");
  // An allowed URL is https on exactly the member host, with a path that starts with "/".
  if (allowed && (url->scheme != "https" || url->host != "kestramovila.com" || url->path.empty() ||
                  url->path[0] != '/'))
    __builtin_trap();
  (void)qel::host::member_page_kept(url->path);
  // A URL parsed again from its own parts decides the same way.
  if (allowed) {
    std::string again = "https://kestramovila.com" + url->path;
    const auto reparsed = qel::shell::parse_url(again);
    if (!reparsed || !qel::host::member_url_allowed(*reparsed, "https", "kestramovila.com")) __builtin_trap();
  }
  return 0;
}
