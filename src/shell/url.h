// A small URL parser following the WHATWG URL rules that matter to the host: scheme and host
// lower-cased, default port dropped, dot segments resolved (also their percent-encoded forms),
// backslashes read as slashes for special schemes; user information, path, query and fragment
// percent-encode what the standard encodes (controls, spaces, bytes past '~' …), and escapes
// already written are kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qel::shell {

struct Url {
  std::string scheme;    // lower case, without ':'
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::string host;      // lower case (ASCII), empty when the URL has none
  bool has_host = false;
  std::optional<int> port;  // absent when not given or equal to the scheme's default port
  std::string path;      // special schemes: starts with '/'; others: as written (opaque)
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'
};

// Parses an absolute URL; returns nothing when the text is not one.
std::optional<Url> parse_url(std::string_view text);

// "scheme://host[:port]" for URLs with a host, "null" otherwise.
std::string url_origin(const Url& url);

// The bytes that a path's %XX escapes stand for; the path unchanged when one of its escapes is
// malformed or stands for NUL (the app scheme's file names).
std::string percent_decoded(std::string_view path);

}  // namespace qel::shell
