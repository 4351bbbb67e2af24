// Lossy UTF-8 decoding, cutting by characters and the status phrases.
#include <gtest/gtest.h>

#include "hub/status_line.h"
#include "hub/text.h"

namespace qel::hub::detail {
namespace {

// Kept as a std::string, not a literal, so that expressions such as "a" + R + "b" concatenate.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(DecodeUtf8, EachMaximalBadSequenceBecomesOneReplacement) {
  // Bytes that begin a well-formed sequence but stop short share one replacement, and decoding
  // resumes at the byte that broke it: E2 82 'A' gives R then A. After ED only 80..9F may follow,
  // so in ED A0 80 the lead fails alone and the two leftovers fail singly, giving three. Literals
  // are split after \xFF and \x82 because a hex escape would swallow the next letter; the NUL case
  // passes its length, or the string would end at "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},                   // overlong form: no valid prefix at all
      {"\xE2\x82", R},                       // cut short at the end
      {"\xE2\x82" "A", R + "A"},             // cut short, the next byte is read again
      {"\xED\xA0\x80", R + R + R},           // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},   // above U+10FFFF
      {"\xF0\x9F\x98", R},                   // three of four bytes
      {"\x80\x80", R + R},                   // stray continuation bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_utf8_lossy(in), out) << in;
}

TEST(FirstCharacters, CountsScalarValuesNotBytes) {
  // Each character here takes two bytes, so a limit of 2 must keep four bytes; counting bytes
  // would keep just one character.
  EXPECT_EQ(first_characters("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  // Two letters plus one four-byte character reach the limit of 3 after six bytes, so the cut
  // falls before "cd" and never inside the sequence.
  EXPECT_EQ(first_characters("ab\xF0\x9F\x98\x80" "cd", 3), "ab\xF0\x9F\x98\x80");
  // A limit beyond the length returns the text unchanged, with no padding.
  EXPECT_EQ(first_characters("abc", 300), "abc");
  EXPECT_EQ(first_characters("", 300), "");
}

TEST(StatusText, EveryListedCodeHasItsPhrase) {
  const std::vector<std::pair<long, const char*>> phrases = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
      {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
      {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  // The number leads the phrase, so 404 must give "404 Not Found".
  for (const auto& [code, phrase] : phrases) EXPECT_EQ(status_text(code), std::to_string(code) + " " + phrase);
  // Covers gaps between listed codes, such as 306 and 509, as well as values past the last one;
  // the number is still printed before the placeholder.
  for (long code : {306L, 420L, 509L, 599L, 600L, 999L}) {
    EXPECT_EQ(status_text(code), std::to_string(code) + " <unknown status code>");
  }
}

}  // namespace
}  // namespace qel::hub::detail

namespace {

// The status line's code: three digits after the version, nothing else.
TEST(StatusLine, ReadsThreeDigitsOnly) {
  // An empty optional means the line is rejected. Signs are listed because an ordinary integer
  // parse would accept them, and 099 shows that three digits are not enough when the first is
  // zero. A missing line ending is fine, as with 599, but a second space or a lowercase "http" is
  // not.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200},   {"HTTP/2 404\r\n", 404},        {"HTTP/1.0 599", 599},
      {"HTTP/1.1 100 Continue\n", 100}, {"HTTP/1.1 -200 OK\r\n", {}}, {"HTTP/1.1 +200 OK\r\n", {}},
      {"HTTP/1.1 20 OK\r\n", {}},     {"HTTP/1.1 2000 OK\r\n", {}},   {"HTTP/1.1 099 X\r\n", {}},
      {"HTTP/1.1  200 OK\r\n", {}},   {"HTTP/1.1\r\n", {}},           {"Content-Length: 200\r\n", {}},
      {"http/1.1 200 OK\r\n", {}},    {"HTTP/1.1 20x\r\n", {}},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(qel::hub::detail::status_code(line), code) << line;
}

}  // namespace
