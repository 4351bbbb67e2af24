/*
 * Turns raw answer bytes into valid text, cuts that text by characters, and converts between JSON
 * text and values. The functions share no state, but their guarantees fit together:
 * first_characters finds its cuts from lead bytes alone, so it needs well-formed input such as
 * decode_utf8_lossy produces. parse_json tests the text before handing it to the parser and turns
 * parser exceptions into an empty result with an optional message.
 */
#include "hub/text.h"

#include <cstdint>

#include "common/json_nesting.h"

namespace qel::hub::detail {

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Number of continuation bytes and the allowed range of the first one (this excludes
    // overlong forms, surrogates and values above U+10FFFF).
    int need = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead == 0xE0) {
      need = 2;
      low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      need = 2;
    } else if (lead == 0xED) {
      need = 2;
      high = 0x9F;
    } else if (lead == 0xF0) {
      need = 3;
      low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      need = 3;
    } else if (lead == 0xF4) {
      need = 3;
      high = 0x8F;
    } else {
      // 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a character: each such byte gives its own
      // replacement.
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool whole = true;
    // Stops with j on the first byte that does not fit. For E2 82 41, 82 is accepted and 41 is
    // not, so E2 82 gives one replacement and 41 is then read as "A".
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        whole = false;
        break;
      }
      const auto c = static_cast<std::uint8_t>(bytes[j]);
      // The narrowed range applies to the first continuation byte only; later ones take the full
      // 0x80 to 0xBF.
      const std::uint8_t lo = k == 0 ? low : 0x80;
      const std::uint8_t hi = k == 0 ? high : 0xBF;
      if (c < lo || c > hi) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out.append(bytes.substr(i, j - i));
    } else {
      // The valid prefix read so far is one replacement; the offending byte is read again.
      out.append(kReplacement);
    }
    // j is at least i + 1 here, so the loop advances even when no continuation byte was accepted.
    i = j;
  }
  return out;
}

std::string first_characters(std::string_view utf8, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    if ((c & 0xC0) != 0x80) {  // a lead byte starts a new character
      // The cut waits for the lead byte after the last wanted character, so that character keeps
      // its continuation bytes. With count 1, the bytes C3 A9 61 are cut at index 2 and give "é".
      if (seen == count) return std::string(utf8.substr(0, i));
      ++seen;
    }
  }
  return std::string(utf8);
}

namespace {
// Returns nullptr for a code outside the table; status_text tests for it before joining the
// strings.
const char* reason_phrase(long code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

// The deepest nesting parse_json accepts: 128 passes, 129 is refused. The error message there
// spells out the number, so both must change together.
constexpr int kMaxNesting = 128;
}  // namespace

std::string status_text(long code) {
  const char* phrase = reason_phrase(code);
  return std::to_string(code) + " " + (phrase ? phrase : "<unknown status code>");
}

std::string json_text(const nlohmann::json& value) {
  // The indent of -1 keeps the text on one line, and false leaves non-ASCII characters as UTF-8.
  // The replace handler writes U+FFFD for invalid UTF-8 in a string, where the default handler
  // would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string* error) {
  // The parser would silently skip a byte-order mark; it is not JSON white space.
  if (text.starts_with("\xEF\xBB\xBF")) {
    if (error) *error = "error decoding response body: unexpected byte-order mark at line 1 column 1";
    return std::nullopt;
  }
  // The recursive writer would overflow the stack on answers nested without end.
  if (json_nesting_depth(text, kMaxNesting) > kMaxNesting) {
    if (error) *error = "error decoding response body: nesting deeper than 128 levels";
    return std::nullopt;
  }
  try {
    // Throws on empty text and on anything but white space after the first value, so "{} x" ends
    // in the catch below.
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = std::string("error decoding response body: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace qel::hub::detail
