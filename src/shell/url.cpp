/*
 * Splits an absolute URL into normalised parts, so that two spellings of one address can be
 * compared as text. `parse_url` strips stray whitespace, reads the scheme, cuts off fragment and
 * query, then splits authority from path; any rule broken on the way gives no result. The small
 * helpers hold the character classes, the encoding and the dot-segment rules. `url_origin` builds
 * on a parsed `Url`, while `percent_decoded` works on a path alone.
 */
#include "shell/url.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qel::shell {
namespace {

// -1 means no default; it can't equal a parsed port, which lies between 0 and 65535.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes past 0x7f would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lenient decoder, used for hosts: a malformed escape stays as written. Its '%' is then
// refused by `forbidden_host_char`, so `ex%41mple` is accepted and `ex%zz` is not.
std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The percent-encode sets of the URL standard, each the C0 control set (controls and every byte
// past '~') plus its own characters.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7e; }
// The sets down to userinfo mostly build on one another, so a character added to one also reaches
// those that call it. '%' is in none of them, which is what keeps existing escapes from being
// encoded twice.
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c, bool special) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' ||
         (special && c == '\'');
}
bool in_path_set(unsigned char c) {
  return in_query_set(c, false) || c == '?' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

// Writes each byte of the set as %XX (upper-case hex); escapes already written stay as they are.
template <class InSet>
std::string percent_encoded(std::string_view s, InSet in_set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Unsigned, so that the shift below gives an index from 0 to 15. Byte 0xE9 gives 14 and 9,
    // written `%E9`.
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool is_single_dot(std::string_view seg) {
  return seg == "." || lower(seg) == "%2e";
}

bool is_double_dot(std::string_view seg) {
  std::string l = lower(seg);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Resolves the dot segments of a path that starts with '/'.
std::string normalise_path(std::string_view raw) {
  // Holds the segments kept so far. `/a/b/../c` pushes a and b, pops b, pushes c and gives `/a/c`.
  std::vector<std::string> out;
  size_t pos = 1;  // skip the leading '/'
  while (true) {
    size_t next = raw.find('/', pos);
    std::string_view seg = raw.substr(pos, next == std::string_view::npos ? raw.npos : next - pos);
    bool last = next == std::string_view::npos;
    if (is_double_dot(seg)) {
      // A `..` at the root has nothing to remove and is ignored, so a path can't climb above '/'.
      if (!out.empty()) out.pop_back();
      // A final dot segment names a directory, so an empty segment is added to keep the trailing
      // slash: `/a/b/..` becomes `/a/`.
      if (last) out.emplace_back();
    } else if (is_single_dot(seg)) {
      if (last) out.emplace_back();
    } else {
      out.emplace_back(seg);
    }
    if (last) break;
    pos = next + 1;
  }
  std::string path;
  for (const auto& seg : out) {
    path += '/';
    path += seg;
  }
  return path.empty() ? "/" : path;
}

// Applied after decoding, so `%2F` or `%40` in a host is refused just like a plain '/' or '@'.
bool forbidden_host_char(unsigned char c) {
  return c <= 0x20 || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|' ||
         c == 0x7f;
}

}  // namespace

std::optional<Url> parse_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces are dropped; tabs and line breaks anywhere too.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string text;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);

  size_t colon = text.find(':');
  // Text without a scheme, such as a relative path, is refused here, and so is a scheme that does
  // not begin with a letter.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }

  Url url;
  url.scheme = lower(std::string_view(text).substr(0, colon));
  std::string rest = text.substr(colon + 1);
  const bool special = is_special(url.scheme);
  if (special) std::replace(rest.begin(), rest.end(), '\\', '/');

  // Fragment, then query. Controls, spaces and the other bytes of each part's set are
  // percent-encoded, as browsers do: a URL reads the same once written out and parsed again.
  if (size_t hash = rest.find('#'); hash != std::string::npos) {
    url.fragment = percent_encoded(std::string_view(rest).substr(hash + 1), in_fragment_set);
    rest.resize(hash);
  }
  if (size_t q = rest.find('?'); q != std::string::npos) {
    url.query = percent_encoded(std::string_view(rest).substr(q + 1),
                                [special](unsigned char c) { return in_query_set(c, special); });
    rest.resize(q);
  }

  // `r`, and the views cut from it below, point into `rest`, which must not change from here on.
  std::string_view r = rest;
  // http, https, ws, wss and ftp are read as having an authority even without slashes, so
  // `https:host/p` has the host `host`. Other schemes, file included, need the `//`.
  bool with_authority = special ? url.scheme != "file" || r.substr(0, 2) == "//"
                                : r.substr(0, 2) == "//";
  if (!with_authority) {
    if (special) {
      url.path = percent_encoded(r, in_path_set);
      if (url.path.empty() || url.path.front() != '/') url.path.insert(url.path.begin(), '/');
      url.path = normalise_path(url.path);
    } else {
      url.path = percent_encoded(r, in_c0_control_set);  // an opaque path
    }
    return url;
  }

  if (special) {
    while (!r.empty() && r.front() == '/') r.remove_prefix(1);
  } else {
    r.remove_prefix(2);  // exactly the two slashes that introduce the authority
  }
  size_t end = r.find('/');
  std::string_view authority = r.substr(0, end);
  std::string_view path = end == std::string_view::npos ? std::string_view{} : r.substr(end);

  // The last '@' ends the user information and the first ':' within it starts the password.
  // `u:p@q@h` gives user `u`, password `p%40q` and host `h`.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    size_t pc = userinfo.find(':');
    url.username = percent_encoded(userinfo.substr(0, pc), in_userinfo_set);
    if (pc != std::string_view::npos) url.password = percent_encoded(userinfo.substr(pc + 1), in_userinfo_set);
  }

  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 address has colons of its own, so the port is looked for only after the ']':
  // `[::1]:8080` gives host `[::1]`, brackets kept, and port 8080.
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return std::nullopt;
      port = host.substr(close + 2);
    }
    host = host.substr(0, close + 1);
    url.host = lower(host);
  } else {
    // Splits at the last colon; one left over in the host is refused by the check below.
    if (size_t pc = host.rfind(':'); pc != std::string_view::npos) {
      port = host.substr(pc + 1);
      host = host.substr(0, pc);
    }
    url.host = lower(percent_decode(host));
    for (unsigned char c : url.host)
      if (forbidden_host_char(c)) return std::nullopt;
  }
  if (url.host.empty() && special && url.scheme != "file") return std::nullopt;
  url.has_host = !url.host.empty() || url.scheme == "file" || !special;

  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return std::nullopt;
    if (value != default_port(url.scheme)) url.port = value;
  }

  // Encoding comes before the dot segments are resolved. It leaves `%2e` as written, and
  // `normalise_path` recognises that form itself.
  const std::string encoded_path = percent_encoded(path, in_path_set);
  if (special) {
    url.path = normalise_path(encoded_path.empty() ? "/" : encoded_path);
  } else {
    url.path = encoded_path.empty() ? std::string{} : normalise_path(encoded_path);
  }
  return url;
}

// All or nothing, unlike `percent_decode`: `a%20b` gives `a b`, but `%41%zz` comes back whole, its
// valid escape undecoded too.
std::string percent_decoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    // A missing or bad first digit gives -1, which also skips reading the second; the single test
    // below then covers every malformed case.
    const int hi = i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_value(path[i + 2]) : -1;
    if (lo < 0) return std::string(path);
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // A NUL would cut the name short once it is used as a C string.
  if (out.find('\0') != std::string::npos) return std::string(path);
  return out;
}

std::string url_origin(const Url& url) {
  if (url.host.empty()) return "null";
  std::string origin = url.scheme + "://" + url.host;
  if (url.port) {
    origin += ':';
    origin += std::to_string(*url.port);
  }
  return origin;
}

}  // namespace qel::shell
