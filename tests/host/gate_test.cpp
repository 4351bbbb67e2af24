/*
 * Checks which URLs count as pages of the member site, and the URL parser that this judgement
 * rests on. Each table row is expanded, parsed and given to member_url_allowed with an explicit
 * scheme and host; member_navigation_allowed is tested with the configured site and for the line
 * it prints on each refusal. The gate sees the parsed path and not the original text, so the Url
 * tests also hold the parser to a stable result: a path written out and parsed again must get the
 * same verdict.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/config.h"
#include "host/gate.h"

namespace {

using qel::host::member_navigation_allowed;
using qel::host::member_url_allowed;

// "{h}" stands for the member site's host (the release site: https on kestramovila.com).
std::string with_host(std::string text) {
  for (size_t at; (at = text.find("{h}")) != std::string::npos;) text.replace(at, 3, "kestramovila.com");
  return text;
}

struct GateCase {
  const char* url;
  bool allowed;
};

class GateTable : public testing::TestWithParam<GateCase> {};

TEST_P(GateTable, JudgesTheParsedUrl) {
  const std::string text = with_host(GetParam().url);
  auto url = qel::shell::parse_url(text);
  // Every row must parse, even those to be refused: this way the refusal comes from the gate and
  // not from the parser.
  ASSERT_TRUE(url.has_value()) << text;
  // The message shows the parsed path because that is what was judged, and it can differ from the
  // text: /vaza/../admin is judged as /admin.
  EXPECT_EQ(member_url_allowed(*url, "https", "kestramovila.com"), GetParam().allowed)
      << text << " (path " << url->path << ")";
}

TEST(Gate, TheConfiguredSiteIsAllowedSilently) {
  // The capture starts before the calls and is read after both, so a line printed by either one
  // would show.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(member_navigation_allowed(*qel::shell::parse_url(qel::config::kMemberSiteBaseUrl)));
  EXPECT_TRUE(member_navigation_allowed(
      *qel::shell::parse_url(std::string(qel::config::kMemberSiteOrigin) + "/vaza/vip")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Urls, GateTable,
    testing::Values(
        // The root and every allowed prefix, exact or followed by '/'.
        GateCase{"https://{h}/", true}, GateCase{"https://{h}", true},
        GateCase{"https://{h}/vaza", true}, GateCase{"https://{h}/vaza/", true},
        GateCase{"https://{h}/vaza/vip", true}, GateCase{"https://{h}/compte/login", true},
        GateCase{"https://{h}/academy/x", true}, GateCase{"https://{h}/blog", true},
        GateCase{"https://{h}/news/1", true}, GateCase{"https://{h}/preuves", true},
        GateCase{"https://{h}/equipe", true}, GateCase{"https://{h}/copytrading/a/b", true},
        GateCase{"https://{h}/resultats-vardo/2024", true}, GateCase{"https://{h}/edge-lab", true},
        GateCase{"https://{h}/broker", true}, GateCase{"https://{h}/tarifs", true},
        GateCase{"https://{h}/vip", true}, GateCase{"https://{h}/contact", true},
        GateCase{"https://{h}/legal/cgv", true}, GateCase{"https://{h}/api/auth", true},
        GateCase{"https://{h}/api/auth/callback", true},
        // Query, fragment, port and user information are not examined.
        GateCase{"https://{h}/vaza/vip?next=/admin#top", true},
        GateCase{"https://{h}:8443/vaza", true}, GateCase{"https://user:pw@{h}/vaza", true},
        // The parser normalises scheme and host case and resolves dot segments.
        GateCase{"HTTPS://{h}/vaza", true}, GateCase{"https://KESTRAMOVILA.COM/vaza", true},
        GateCase{"https://{h}/./vaza", true}, GateCase{"https://{h}/admin/../vaza/vip", true},
        GateCase{"https://{h}/vaza/../admin", false}, GateCase{"https://{h}/vaza/%2e%2e/admin", false},
        GateCase{"https://{h}/vaza/..", true},  // resolves to "/"
        // Prefixes are whole segments and case-sensitive; percent-encoding is kept.
        GateCase{"https://{h}/VAZA", false}, GateCase{"https://{h}/deskx", false},
        GateCase{"https://{h}/vazax", false}, GateCase{"https://{h}/api/authx", false},
        GateCase{"https://{h}/api", false}, GateCase{"https://{h}/%76aza", false},
        GateCase{"https://{h}/vaza%2Fvip", false}, GateCase{"https://{h}//vaza", false},
        // Other schemes and hosts.
        GateCase{"http://{h}/vaza", false}, GateCase{"wss://{h}/vaza", false},
        GateCase{"https://www.{h}/vaza", false}, GateCase{"https://{h}.evil.test/vaza", false},
        GateCase{"https://evil.test/vaza", false}, GateCase{"https://evil.test\\@{h}/vaza", false},
        GateCase{"https://{h}@evil.test/vaza", false}, GateCase{"https://{h}./vaza", false},
        GateCase{"about:blank", false}, GateCase{"data:text/html,hi", false},
        GateCase{"qel://app/index.html", false}, GateCase{"file:///vaza", false}));

// A default Url stands in for text that did not parse; its empty scheme and host cannot match the
// site.
TEST(Gate, UnparseableUrlIsRefusedWithOneLine) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(member_navigation_allowed(qel::shell::Url{}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[qel-desk] navigation hors espace VIP\n");
}

// Refusals are not merged: the same URL refused three times prints three lines.
TEST(Gate, EveryRefusalWritesItsOwnLine) {
  auto refused = qel::shell::parse_url("https://evil.test/");
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) member_navigation_allowed(*refused);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[qel-desk] navigation hors espace VIP\n[qel-desk] navigation hors espace VIP\n"
            "[qel-desk] navigation hors espace VIP\n");
}

// Controls, spaces and bytes past '~' are percent-encoded as browsers do, so that a path written
// out and parsed again reads, and is judged, the same.
TEST(Url, EncodesWhatBrowsersEncode) {
  // Each part of a URL has its own set of characters to encode. The é is two UTF-8 bytes and
  // becomes %C3%A9. The dots before \x01 are not a dot segment, because the control becomes part
  // of the segment: "..%01" stays in the path.
  auto u = qel::shell::parse_url("https://h/a b\x01\x7f\xc3\xa9\"{}`/..\x01?q r\"'<\x02#f `<\x03x");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->path, "/a%20b%01%7F%C3%A9%22%7B%7D%60/..%01");
  EXPECT_EQ(u->query, "q%20r%22%27%3C%02");
  EXPECT_EQ(u->fragment, "f%20%60%3C%03x");
  EXPECT_EQ(qel::shell::parse_url("https://a b\x01:p\x02@h/")->username, "a%20b%01");
  EXPECT_EQ(qel::shell::parse_url("https://a:p\x02@h/")->password, "p%02");
  // The literal is split because b is a hex digit and would otherwise be read as part of \x01. In
  // a path without a leading slash the control is encoded but the space is kept.
  EXPECT_EQ(qel::shell::parse_url("mailto:a\x01" "b c")->path, "a%01b c");
  // Escapes already written stay as written.
  EXPECT_EQ(qel::shell::parse_url("https://h/%41%zz")->path, "/%41%zz");

  // The # or ? after each path keeps its control or space away from the end of the input, where it
  // would be trimmed. Left raw, the path /api/auth/..\x01 would lose its control once written out
  // last in a new URL, resolve to /api/ and turn from allowed to refused; encoded as ..%01 it
  // stays the same.
  for (const char* text : {"https://{h}/api/auth/..\x01#", "https://{h}/api/auth/..\x01?", "https://{h}/vaza/\x7f..#x",
                           "https://{h}/vaza/ ..#", "https://{h}/api/auth/.\x1f.#"}) {
    const auto first = qel::shell::parse_url(with_host(text));
    ASSERT_TRUE(first) << text;
    const auto again = qel::shell::parse_url("https://kestramovila.com" + first->path);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(again->path, first->path) << text;
    EXPECT_EQ(member_url_allowed(*again, "https", "kestramovila.com"),
              member_url_allowed(*first, "https", "kestramovila.com")) << text;
  }
  // A trailing control is dropped with the input's ends: the ".." then resolves, as in browsers.
  EXPECT_EQ(qel::shell::parse_url(with_host("https://{h}/api/auth/..\x01"))->path, "/api/");
}

TEST(Url, ParsesAndRejects) {
  // The single dot is dropped and the double dot takes b with it, so /a/./b/../c becomes /a/c.
  auto u = qel::shell::parse_url("https://User@Example.COM:443/a/./b/../c?q=1#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->host, "example.com");
  EXPECT_FALSE(u->port.has_value());  // default port dropped
  EXPECT_EQ(u->path, "/a/c");
  EXPECT_EQ(u->query, "q=1");
  EXPECT_EQ(u->fragment, "f");
  // The origin leaves out the user name and the default port; a port such as 1420 stays.
  EXPECT_EQ(qel::shell::url_origin(*u), "https://example.com");
  EXPECT_EQ(qel::shell::url_origin(*qel::shell::parse_url("http://localhost:1420/")),
            "http://localhost:1420");
  // In order: no scheme twice, no host, a port above 65535, a space in the host, a port with a
  // letter, and a scheme that starts with a digit.
  for (const char* bad : {"", "vaza/vip", "https://", "https://host:99999/", "https://ho st/",
                          "https://host:12a/", "1http://x/"})
    EXPECT_FALSE(qel::shell::parse_url(bad).has_value()) << bad;
}

}  // namespace
