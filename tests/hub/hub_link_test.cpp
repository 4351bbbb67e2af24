// The hub and studio commands against real servers on loopback: requests sent, answers and
// failures turned into results, time limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hub/hub.h"
#include "hub/http_exchange.h"
#include "hub/hub_settings.h"
#include "loopback.h"

namespace qel::hub {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::answering;
using testing::HttpServer;
using testing::RawServer;
using testing::Step;

using Clock = std::chrono::steady_clock;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each line in `extra` must end with its own CRLF; the last CRLF here is the blank line that
// closes the headers. The reason phrase is a meaningless X, so an error that says "502 Bad
// Gateway" must have taken the words from the status number.
std::string http_head(int status, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra + "\r\n";
}

class HubLink : public ::testing::Test {
 protected:
  // The settings are shared by the whole process. Clearing them here, which googletest does even
  // after a failed ASSERT, keeps one test's address and limits from reaching the next.
  void TearDown() override { override_settings_for_tests(std::nullopt); }

  // Points every command at `base` (the studio at base + "/healthz") with one limit for all.
  static void point_at(const std::string& base, std::chrono::milliseconds limit = 3000ms) {
    Settings s;
    s.hub_base_url = base;
    s.studio_health_url = base + "/healthz";
    s.hub_get_limit = s.hub_post_limit = s.desk_read_limit = s.action_limit = s.studio_limit = limit;
    override_settings_for_tests(s);
  }
};

// ---------------------------------------------------------------------------------------------
// hub_request: path rule and the request that goes out

TEST_F(HubLink, RefusedPathsSendNothing) {
  auto server = answering(200, "{}");
  point_at(server->base_url());
  // The first two paths lack the leading slash; the others contain two dots in a row, plain or
  // percent-encoded in either case, and even in the query, as in m=%2E. with its encoded dot
  // followed by a plain one.
  for (const std::string path : {"", "api/vaza/probe", "/api/../probe", "/a..b", "..", "/..", "/x/..",
                                 "/api/%2e%2e/probe", "/api/.%2E/probe", "/x?m=%2E."}) {
    const HubResult r = hub_request(path, nullptr);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_EQ(r.error, "Chemin hub invalide.") << path;
  }
  // The error text alone would not show that the refusal comes before the exchange; the empty
  // request list does.
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(HubLink, PathsAreSentAsGiven) {
  auto server = answering(200, "{}");
  point_at(server->base_url());
  // Near misses of the refusal rule: a double slash, a single dot segment, and dots kept apart by
  // other characters, as in a.%2fb%2E, where an encoded slash and a letter stand between them.
  const std::vector<std::string> paths = {"/", "/api/vaza/copy-history?member=a%20b&x=1", "//api//x",
                                          "/./api/x", "/a.b/c.", "/a.%2fb%2E"};
  for (const auto& path : paths) EXPECT_TRUE(hub_request(path, nullptr).ok) << path;
  const auto received = server->requests();
  ASSERT_EQ(received.size(), paths.size());
  // The target must arrive byte for byte. A client that tidies addresses would turn /./api/x into
  // /api/x.
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(received[i].target, paths[i]);
}

TEST_F(HubLink, PathCannotInjectHeaders) {
  auto server = answering(200, "{}");
  point_at(server->base_url());
  // Refusing the path and sending it in a harmless form are both accepted. What is fixed is that
  // the line break never starts a header of its own.
  const HubResult r = hub_request("/a\r\nX-Evil: 1", nullptr);
  for (const auto& req : server->requests()) EXPECT_FALSE(req.has_header("X-Evil"));
  if (!r.ok) {
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with". The
    // error quotes the path as given, line break included.
    EXPECT_EQ(r.error.rfind("hub injoignable (" + server->base_url() + "/a\r\nX-Evil: 1) : ", 0), 0u);
  }
  // The length 4 is given explicitly; without it the string would stop at the NUL and the test
  // would ask for plain /a.
  const HubResult nul = hub_request(std::string("/a\0b", 4), nullptr);
  EXPECT_FALSE(nul.ok);
  EXPECT_EQ(nul.error.rfind("hub injoignable (", 0), 0u);
}

TEST_F(HubLink, BodyDecidesMethodHeadersAndBytes) {
  struct Case {
    json body;
    const char* method;
    const char* sent;
  };
  // Only a JSON null means GET. The other values that look empty (false, 0, an empty string, an
  // empty object) are still bodies and make a POST. Keys go out sorted by byte at every level, so
  // A comes before a and b, and é is sent as UTF-8 rather than as an escape.
  const std::vector<Case> cases = {
      {nullptr, "GET", ""},
      {false, "POST", "false"},
      {0, "POST", "0"},
      {"", "POST", "\"\""},
      {json::object(), "POST", "{}"},
      {json::parse(R"({"b":{"z":1,"y":[true,null]},"a":"\u00e9t\u00e9","A":1.5})"), "POST",
       "{\"A\":1.5,\"a\":\"\u00e9t\u00e9\",\"b\":{\"y\":[true,null],\"z\":1}}"},
  };
  auto server = answering(200, "{\"ok\":true}");
  point_at(server->base_url());
  for (const auto& c : cases) EXPECT_TRUE(hub_request("/api/vaza/copy-trade", c.body).ok);
  const auto received = server->requests();
  ASSERT_EQ(received.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& req = received[i];
    SCOPED_TRACE(cases[i].sent);
    EXPECT_EQ(req.method, cases[i].method);
    EXPECT_EQ(req.body, cases[i].sent);
    EXPECT_EQ(req.header("Accept"), "*/*");
    EXPECT_FALSE(req.has_header("User-Agent"));
    EXPECT_FALSE(req.has_header("Expect"));
    if (std::string(cases[i].method) == "GET") {
      // The whole list is compared, so a header added by the client library, even a harmless one,
      // fails here.
      EXPECT_EQ(req.header_names(), (std::vector<std::string>{"Accept", "Host"}));
    } else {
      EXPECT_EQ(req.header_names(), (std::vector<std::string>{"Accept", "Content-Length", "Content-Type", "Host"}));
      EXPECT_EQ(req.header("Content-Type"), "application/json");
    }
  }
}

TEST_F(HubLink, LargeBodyGoesOutWithoutExpectHandshake) {
  auto server = answering(200, "{}");
  point_at(server->base_url());
  // At 2 MiB, a client may first send Expect: 100-continue and wait for the server's go-ahead
  // before the body, which would delay the call.
  const std::string big(2 * 1024 * 1024, 'x');
  EXPECT_TRUE(hub_request("/api/vaza/copy-trade", json{{"note", big}}).ok);
  const auto received = server->requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0].has_header("Expect"));
  // The 11 extra bytes are the JSON around the text: 9 for {"note":" and 2 for the closing quote
  // and brace.
  EXPECT_EQ(received[0].body.size(), big.size() + 11);
}

TEST_F(HubLink, EveryExchangeUsesItsOwnConnection) {
  auto server = answering(200, "{}");
  point_at(server->base_url());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(hub_request("/api/vaza/probe", nullptr).ok);
  ASSERT_TRUE(get_probe().ok);
  // Each connection has its own source port, so a connection used twice would leave fewer than the
  // 4 entries expected from three hub requests and one desk read.
  std::set<int> ports;
  for (const auto& r : server->requests()) ports.insert(r.remote_port);
  EXPECT_EQ(ports.size(), 4u);
}

TEST_F(HubLink, LoopbackIgnoresProxyEnvironment) {
  // The proxy gives a valid answer of its own, so going through it would not fail by itself; the
  // value and the connection count below tell the two apart.
  RawServer proxy({Step::send(http_head(200, "Content-Length: 2\r\n") + "{}")});
  auto hub = answering(200, "{\"from\":\"hub\"}");
  point_at(hub->base_url());
  const std::string proxy_url = proxy.base_url();
  // The variables apply to the whole process, so they are removed right after the call and before
  // any ASSERT could leave the test. The no_proxy pair is cleared as well: an exemption for
  // loopback found there would let the test pass for the wrong reason.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::setenv(name, proxy_url.c_str(), 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  const HubResult r = hub_request("/api/vaza/probe", nullptr);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, json::parse(R"({"from":"hub"})"));
  EXPECT_EQ(proxy.connections(), 0);
}

// ---------------------------------------------------------------------------------------------
// hub_request: answers

struct AnswerCase {
  const char* name;
  int status;
  std::string body;
  bool ok;
  std::string expected;  // compact JSON of the value on success, else the error text
};

TEST_F(HubLink, AnswersBecomeValuesOrErrorTexts) {
  const std::string e_acute = "\xC3\xA9";
  // One character in four bytes. With 299 letters before three of them, the cut at 300 characters
  // keeps exactly one; a cut counted in bytes would split it.
  const std::string grin = "\xF0\x9F\x98\x80";
  // The body text alone is 360 characters, so the page is sure to exceed 300. It is plain ASCII,
  // so substr counts characters here.
  const std::string html = "<!DOCTYPE html><html><head><title>500</title></head><body>" + repeat("panne ", 60) + "</body></html>";
  // The body is read before the status is judged. Text that is not JSON becomes the error itself,
  // cut at 300 characters. An object with a member `erreur` fails even on a 200, with that text,
  // or with a fixed sentence when it is not a string. A failing status without such a text gives a
  // sentence naming the status. Only a top-level object is searched, so the same member inside an
  // array is plain data.
  const std::vector<AnswerCase> cases = {
      {"object, keys reordered", 200, R"( {"b":1,"a":[1,{"d":0,"c":null}]} )", true, R"({"a":[1,{"c":null,"d":0}],"b":1})"},
      {"array", 200, "[1,\"x\"]", true, "[1,\"x\"]"},
      {"null", 201, "null", true, "null"},
      {"erreur text on success", 200, R"({"ok":false,"erreur":"Source Vardo illisible."})", false, "Source Vardo illisible."},
      {"empty erreur", 200, R"({"erreur":""})", false, ""},
      {"erreur null", 200, R"({"erreur":null})", false, "La source demandée est indisponible."},
      {"erreur number", 200, R"({"erreur":3})", false, "La source demandée est indisponible."},
      {"erreur object", 299, R"({"erreur":{"x":1}})", false, "La source demandée est indisponible."},
      {"erreur inside an array", 200, R"([{"erreur":"x"}])", true, R"([{"erreur":"x"}])"},
      {"empty body", 204, "", false, ""},
      {"text body", 200, "pas du json", false, "pas du json"},
      {"trailing garbage", 200, "{} x", false, "{} x"},
      {"erreur on failure", 500, R"({"erreur":"Base site injoignable."})", false, "Base site injoignable."},
      {"html on failure", 500, html, false, html.substr(0, 300)},
      {"english error member", 502, R"({"error":"bad gateway"})", false,
       "Le service répond avec une erreur (502 Bad Gateway)."},
      {"erreur not text on failure", 404, R"({"erreur":false})", false,
       "Le service répond avec une erreur (404 Not Found)."},
      {"redirect is not followed", 302, "[]", false, "Le service répond avec une erreur (302 Found)."},
      {"unknown status", 599, "{}", false, "Le service répond avec une erreur (599 <unknown status code>)."},
      {"300 characters, not bytes", 500, repeat(e_acute, 1000), false, repeat(e_acute, 300)},
      {"astral characters count once", 200, repeat("a", 299) + repeat(grin, 3), false, repeat("a", 299) + grin},
      {"invalid UTF-8 outside JSON", 200, "ab\xFF\xC3(c", false, "ab\xEF\xBF\xBD\xEF\xBF\xBD(c"},
      {"invalid UTF-8 inside a string", 200, "{\"s\":\"a\xFF\"}", true, "{\"s\":\"a\xEF\xBF\xBD\"}"},
      {"byte-order mark is not white space", 200, "\xEF\xBB\xBF{}", false, "\xEF\xBB\xBF{}"},
      {"nesting beyond 128 levels", 200, repeat("[", 100000) + repeat("]", 100000), false, repeat("[", 300)},
      {"128 levels", 200, repeat("[", 128) + repeat("]", 128), true, repeat("[", 128) + repeat("]", 128)},
  };
  // Broken UTF-8 is repaired, not refused: in the bytes ab FF C3 ( c, FF and the unfinished C3
  // each become one replacement character, and the bracket after them is kept. Nesting stops at
  // 128 levels, so an answer of 100000 brackets comes back as text and not as a value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server({Step::send(http_head(c.status, "Content-Length: " + std::to_string(c.body.size()) +
                                                         "\r\nContent-Type: application/json\r\n") +
                                 c.body)});
    point_at(server.base_url());
    const HubResult r = hub_request("/api/vaza/vardo-signals", nullptr);
    EXPECT_EQ(r.ok, c.ok);
    // dump() writes compact JSON with sorted keys, so a value compares as text whatever order the
    // server used.
    EXPECT_EQ(r.ok ? r.value.dump() : r.error, c.expected);
  }
}

TEST_F(HubLink, NumbersKeepTheirKind) {
  // The first two are the largest unsigned and the smallest signed 64-bit integers, which a detour
  // through double would round. 1.0 must not turn into the integer 1, and the 21-digit number fits
  // no 64-bit integer, so it becomes a float.
  auto server = answering(200, R"({"u":18446744073709551615,"i":-9223372036854775808,"f":1.0,"g":123456789012345678901})");
  point_at(server->base_url());
  const HubResult r = hub_request("/n", nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value["u"].is_number_unsigned());
  EXPECT_EQ(r.value["u"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(r.value["i"].is_number_integer());
  EXPECT_EQ(r.value["i"].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(r.value["f"].is_number_float());
  EXPECT_TRUE(r.value["g"].is_number_float());
}

// ---------------------------------------------------------------------------------------------
// Desk reads, trigger_go and the studio

TEST_F(HubLink, DeskReadsAskTheirFixedPaths) {
  // A member `erreur` in a successful answer is plain data for these reads, whereas hub_request
  // turns it into a failure.
  auto server = answering(200, R"({"erreur":"ignoré","b":2,"a":1})");
  point_at(server->base_url());
  // The lambdas give every read the same pointer type, including reprobe_panel, which takes an
  // argument. Its row shows that the panel's name does not reach the address: the general probe is
  // asked.
  const std::vector<std::pair<HubResult (*)(), std::string>> reads = {
      {[] { return get_probe(); }, "/api/vaza/probe"},
      {[] { return get_services(); }, "/api/vaza/services"},
      {[] { return get_action_queue(); }, "/api/vaza/action-queue"},
      {[] { return get_cash_summary(); }, "/api/vaza/cash-summary"},
      {[] { return get_vip_pipeline(); }, "/api/vaza/vip-pipeline"},
      {[] { return get_funnel(); }, "/api/vaza/funnel"},
      {[] { return reprobe_panel("cash_summary"); }, "/api/vaza/probe"},
  };
  for (const auto& [read, path] : reads) {
    const HubResult r = read();
    ASSERT_TRUE(r.ok) << path << ": " << r.error;
    EXPECT_EQ(r.value.dump(), R"({"a":1,"b":2,"erreur":"ignoré"})");
  }
  const auto received = server->requests();
  ASSERT_EQ(received.size(), reads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(received[i].method, "GET");
    EXPECT_EQ(received[i].target, reads[i].second);
    EXPECT_EQ(received[i].header_names(), (std::vector<std::string>{"Accept", "Host"}));
  }
}

TEST_F(HubLink, DeskReadFailures) {
  struct Case {
    int status;
    std::string body;
    std::string type;
    std::string expected;  // exact text, or a prefix when it ends with " : "
  };
  // The body must parse before the status is looked at: JSON with a 404 gives the status and the
  // compact body, while an HTML page with a 503 gives only the JSON error. Broken UTF-8 is a
  // failure here, unlike in hub_request, which replaces it.
  const std::vector<Case> cases = {
      {404, R"({"b":"é","a":null})", "application/json", "HTTP 404 Not Found \u2014 {\"a\":null,\"b\":\"é\"}"},
      {500, "[]", "application/json", "HTTP 500 Internal Server Error \u2014 []"},
      {200, "<html><body>hub</body></html>", "text/html", "json ({url}) : "},
      {503, "<html><body>maintenance</body></html>", "text/html", "json ({url}) : "},
      {200, "", "application/json", "json ({url}) : "},
      {200, "{\"s\":\"\xFF\"}", "application/json", "json ({url}) : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto server = answering(c.status, c.body, c.type);
    point_at(server->base_url());
    const HubResult r = get_cash_summary();
    ASSERT_FALSE(r.ok);
    std::string expected = c.expected;
    if (auto at = expected.find("{url}"); at != std::string::npos) {
      // 5 is the length of {url}. The port changes with each server, so the address can be filled
      // in only now.
      expected.replace(at, 5, server->base_url() + "/api/vaza/cash-summary");
      EXPECT_EQ(r.error.rfind(expected, 0), 0u) << r.error;
      // The parser's own explanation must follow the prefix; its wording is left open.
      EXPECT_GT(r.error.size(), expected.size());
    } else {
      EXPECT_EQ(r.error, expected);
    }
  }
}

TEST_F(HubLink, TriggerGoPostsTheItemToTheRightEndpoint) {
  struct Case {
    std::uint32_t id;
    bool confirm;
    const char* path;
    const char* body;
  };
  // 0 and 4294967295 are the ends of the 32-bit range: 0 must not be taken for a missing id, and
  // the largest must not turn negative. The confirm flag changes the path and the header, never
  // the body.
  const std::vector<Case> cases = {{42, false, "/api/vaza/action-go", "{\"item_id\":42}"},
                                   {42, true, "/api/vaza/vaza-shell", "{\"item_id\":42}"},
                                   {0, false, "/api/vaza/action-go", "{\"item_id\":0}"},
                                   {4294967295u, true, "/api/vaza/vaza-shell", "{\"item_id\":4294967295}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A raw server keeps the request as the bytes that arrived, so header spelling and order can
    // be checked. 11 is the length of {"ok":true}.
    RawServer server({Step::send(http_head(200, "Content-Length: 11\r\n") + "{\"ok\":true}")});
    point_at(server.base_url());
    const HubResult r = trigger_go(c.id, c.confirm);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string raw = server.requests()[0];
    EXPECT_EQ(raw.rfind(std::string("POST ") + c.path + " HTTP/1.1\r\n", 0), 0u) << raw;
    // The 4 skips the blank line that ends the headers, which leaves the body alone.
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), c.body);
    const auto type_at = raw.find("\r\nContent-Type: application/json\r\n");
    // The line breaks on both sides make the match cover a whole header line, so a longer name or
    // value would not pass.
    const auto confirm_at = raw.find("\r\nX-Vaza-Confirm: yes\r\n");
    EXPECT_NE(type_at, std::string::npos);
    EXPECT_EQ(raw.find("User-Agent"), std::string::npos);
    if (c.confirm) {
      ASSERT_NE(confirm_at, std::string::npos);
      EXPECT_LT(type_at, confirm_at);
    } else {
      EXPECT_EQ(raw.find("X-Vaza-Confirm"), std::string::npos);
    }
  }
}

TEST_F(HubLink, TriggerGoFailures) {
  {
    auto server = answering(500, "<html>boom</html>", "text/html");
    point_at(server->base_url());
    const HubResult r = trigger_go(7, true);
    ASSERT_FALSE(r.ok);
    // The body comes before the status here too, so the 500 does not show. Unlike the desk reads,
    // this message leaves the address out.
    EXPECT_EQ(r.error.rfind("json : ", 0), 0u) << r.error;
    EXPECT_EQ(r.error.find("http://"), std::string::npos);
  }
  {
    // The hub's own sentence is not lifted out as hub_request would do; the error keeps the status
    // and the whole body.
    auto server = answering(409, R"({"erreur":"Action déjà lancée."})");
    point_at(server->base_url());
    EXPECT_EQ(trigger_go(7, false).error, "HTTP 409 Conflict \u2014 {\"erreur\":\"Action déjà lancée.\"}");
  }
  {
    // On a success status, `erreur` does not make the call fail.
    auto server = answering(200, R"({"erreur":"x"})");
    point_at(server->base_url());
    EXPECT_TRUE(trigger_go(7, false).ok);
  }
}

TEST_F(HubLink, StudioHealthAnswers) {
  struct Case {
    int status;
    std::string body;
    std::string type;
    bool ok;
    std::string expected;  // value, exact error, or error prefix ending in " : "
  };
  // The studio follows the same order: a body that is not JSON hides the status, so "maintenance"
  // with a 503 reports a JSON error. When the body does parse, only the status is named and the
  // body is dropped.
  const std::vector<Case> cases = {
      {200, R"({"status":"degraded","erreur":"gpu"})", "application/json", true, R"({"erreur":"gpu","status":"degraded"})"},
      {503, R"({"status":"down"})", "application/json", false, "Le studio est indisponible. (HTTP 503 Service Unavailable)"},
      {503, "maintenance", "text/plain", false, "json studio : "},
      {200, "", "application/json", false, "json studio : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto server = answering(c.status, c.body, c.type);
    point_at(server->base_url());
    const HubResult r = studio_health();
    ASSERT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.value.dump(), c.expected);
    } else if (c.expected.ends_with(" : ")) {
      EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << r.error;
    } else {
      EXPECT_EQ(r.error, c.expected);
    }
    // Exactly one request, so a failing answer is not tried again.
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].target, "/healthz");
  }
  EXPECT_EQ(studio_pairing().error, "Connexion réservée au Vaza propriétaire.");
}

// ---------------------------------------------------------------------------------------------
// Nobody answering, misbehaving servers and the time limits

struct Command {
  const char* name;
  // A plain function pointer, so the lambdas in commands() cannot capture anything; addresses and
  // limits reach them through the settings override.
  HubResult (*run)();
  std::string no_status;    // prefix when no status comes ({url} = the address)
  std::string body_failed;  // prefix when the body cannot be read
};

std::vector<Command> commands() {
  // The wordings differ on purpose. When no status comes, the hub commands name the full address
  // and the studio does not. When the body fails, hub_request says "lecture", the others say
  // "json", and only get_funnel among those gives the address.
  return {
      {"hub_request GET", [] { return hub_request("/api/vaza/vardo-signals?x=1", nullptr); },
       "hub injoignable ({base}/api/vaza/vardo-signals?x=1) : ", "lecture ({base}/api/vaza/vardo-signals?x=1) : "},
      {"hub_request POST", [] { return hub_request("/api/vaza/copy-trade", json{{"lots", 0.1}}); },
       "hub injoignable ({base}/api/vaza/copy-trade) : ", "lecture ({base}/api/vaza/copy-trade) : "},
      {"get_funnel", [] { return get_funnel(); }, "hub injoignable ({base}/api/vaza/funnel) : ", "json ({base}/api/vaza/funnel) : "},
      {"trigger_go", [] { return trigger_go(1, true); }, "hub injoignable ({base}/api/vaza/vaza-shell) : ", "json : "},
      {"studio_health", [] { return studio_health(); }, "Le studio est indisponible. (", "json studio : "},
  };
}

std::string with_base(std::string text, const std::string& base) {
  // Replaces the first {base} only, 6 being its length. A text without one, such as the studio's,
  // comes back unchanged.
  if (auto at = text.find("{base}"); at != std::string::npos) text.replace(at, 6, base);
  return text;
}

void expect_prefix(const HubResult& r, const std::string& prefix) {
  // An ASSERT in a helper leaves only the helper: the calling test goes on with its next command.
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind(prefix, 0), 0u) << r.error;
  EXPECT_GT(r.error.size(), prefix.size()) << "the client's description is missing";
  // A status in the text would mean that a broken exchange had been taken for an answer.
  EXPECT_EQ(r.error.find("(HTTP"), std::string::npos);
}

TEST_F(HubLink, NobodyListening) {
  // The port has no listener, so each connection fails without waiting for the time limit.
  const std::string base = "http://127.0.0.1:" + std::to_string(testing::closed_port());
  point_at(base);
  for (const auto& c : commands()) {
    SCOPED_TRACE(c.name);
    expect_prefix(c.run(), with_base(c.no_status, base));
  }
}

TEST_F(HubLink, MisbehavingServers) {
  struct Script {
    const char* name;
    std::vector<Step> steps;
    // True when the headers arrived complete. It chooses between the two prefixes of each command.
    bool status_seen;
  };
  // A status line whose headers never end counts as no status at all, which is why the third
  // script has false. In the last one the headers are complete, but zz is not a hexadecimal chunk
  // size, so the failure belongs to the body.
  const std::vector<Script> scripts = {
      {"closes without answering", {Step::close()}, false},
      {"answers garbage", {Step::send("bonjour\r\n\r\n"), Step::close()}, false},
      {"status line without end of headers", {Step::send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"), Step::close()}, false},
      {"closes in the middle of the body", {Step::send(http_head(200, "Content-Length: 100\r\n") + "{\"a\":"), Step::close()}, true},
      {"broken chunked body", {Step::send(http_head(200, "Transfer-Encoding: chunked\r\n") + "zz\r\n"), Step::close()}, true},
  };
  for (const auto& s : scripts) {
    // One server serves all the commands in turn, so its script has to play again from the start
    // for each connection.
    RawServer server(s.steps);
    point_at(server.base_url());
    for (const auto& c : commands()) {
      SCOPED_TRACE(std::string(s.name) + " / " + c.name);
      expect_prefix(c.run(), with_base(s.status_seen ? c.body_failed : c.no_status, server.base_url()));
    }
  }
}

TEST_F(HubLink, OversizedBodyIsAReadFailure) {
  const std::string chunk(1 << 20, ' ');
  // 70 MiB is announced and sent, 6 MiB above the cap. The product is 73400320, which still fits
  // an int.
  std::vector<Step> steps = {Step::send(http_head(200, "Content-Length: " + std::to_string(70 << 20) + "\r\n"))};
  for (int i = 0; i < 70; ++i) steps.push_back(Step::send(chunk));
  RawServer server(std::move(steps));
  // A minute of limit, so that the size ends the exchange and not the clock.
  point_at(server.base_url(), 60s);
  const HubResult r = hub_request("/big", nullptr);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, "lecture (" + server.base_url() + "/big) : answer body larger than 64 MiB");
}

// The bodies held at once are bounded together: past each one's free first 64 KiB, a body that
// cannot grow within the budget fails, and what it held goes back.
TEST_F(HubLink, BodiesInFlightShareOneBudget) {
  const auto answer_of = [](std::size_t bytes) {
    return std::vector<Step>{Step::send(http_head(200, "Content-Length: " + std::to_string(bytes) + "\r\n") +
                                        std::string(bytes, ' '))};
  };
  // Calls the exchange directly with a budget of its own, which leaves the shared one used by the
  // commands untouched.
  const auto fetch = [](const RawServer& server, detail::BodyBudget& budget) {
    detail::HttpRequest request;
    request.url = server.base_url() + "/x";
    request.limit = 10s;
    request.budget = &budget;
    return detail::perform_exchange(request);
  };
  detail::BodyBudget budget(1 << 20);
  {
    RawServer big(answer_of(2 << 20));
    const detail::HttpOutcome out = fetch(big, budget);
    EXPECT_EQ(out.kind, detail::HttpOutcome::Kind::body_failed);
    EXPECT_EQ(out.error, "réponse abandonnée : les réponses en cours dépassent ensemble 1 Mio");
  }
  // A failed exchange must return all it had taken, or each failure would shrink the budget for
  // good.
  EXPECT_EQ(budget.held(), 0u);
  {
    RawServer fits(answer_of(900 << 10));
    detail::HttpOutcome out = fetch(fits, budget);
    ASSERT_EQ(out.kind, detail::HttpOutcome::Kind::complete) << out.error;
    EXPECT_EQ(out.body.size(), 900u << 10);
    EXPECT_GT(budget.held(), 0u);  // held while the outcome lives
    // Overwriting the outcome drops its body, and the share of the budget goes back with it. Code
    // that keeps an outcome alive therefore keeps its share taken.
    out = {};
    EXPECT_EQ(budget.held(), 0u);
  }
  // With the budget all taken, small answers still pass; larger ones fail.
  ASSERT_TRUE(budget.take(budget.capacity()));
  // 60 KiB stays within the free first 64 KiB and needs nothing from the budget; 100 KiB has to
  // ask for more and finds none left.
  RawServer small(answer_of(60 << 10)), larger(answer_of(100 << 10));
  EXPECT_EQ(fetch(small, budget).kind, detail::HttpOutcome::Kind::complete);
  EXPECT_EQ(fetch(larger, budget).kind, detail::HttpOutcome::Kind::body_failed);
  budget.give_back(budget.capacity());
  EXPECT_EQ(budget.held(), 0u);
  // The relay words it as a read failure.
  RawServer big(answer_of(1 << 20));
  point_at(big.base_url(), 10s);
  EXPECT_EQ(detail::shared_body_budget().capacity(), std::size_t{256} << 20);
  // Emptying the shared budget stands in for many large answers in flight. It belongs to the whole
  // process, so it is given back straight after the call, before the result is checked.
  ASSERT_TRUE(detail::shared_body_budget().take(detail::shared_body_budget().capacity()));
  const HubResult r = hub_request("/big", nullptr);
  detail::shared_body_budget().give_back(detail::shared_body_budget().capacity());
  EXPECT_EQ(r.error, "lecture (" + big.base_url() + "/big) : réponse abandonnée : les réponses en cours "
                     "dépassent ensemble 256 Mio");
}

// Both phases of the limit: a server whose headers take most of the limit and whose body takes
// most of it again still succeeds; the body phase is then bounded on its own.
TEST_F(HubLink, LimitAppliesToHeadersThenAfreshToTheBody) {
  // Half the limit is spent before the headers and half within the body, so the slow server's
  // exchange takes at least the full 700 ms. A single limit over the whole call would cut it off.
  constexpr auto limit = 700ms;
  constexpr auto half = 350ms;
  for (const auto& c : commands()) {
    SCOPED_TRACE(c.name);
    {
      RawServer never({Step::hold()});
      point_at(never.base_url(), limit);
      const auto start = Clock::now();
      const HubResult r = c.run();
      const auto took = Clock::now() - start;
      expect_prefix(r, with_base(c.no_status, never.base_url()));
      // The lower bound catches a call that gives up early; the upper one leaves 1.5 s of slack
      // for a busy machine.
      EXPECT_GE(took, limit);
      EXPECT_LT(took, limit + 1500ms);
    }
    {
      // The 7 bytes come in two parts, {"a" with the headers and :1} after the second pause, so
      // the body is still incomplete when that pause begins.
      RawServer slow({Step::pause(half.count()), Step::send(http_head(200, "Content-Length: 7\r\n") + "{\"a\""),
                      Step::pause(half.count()), Step::send(":1}")});
      point_at(slow.base_url(), limit);
      const HubResult r = c.run();
      EXPECT_TRUE(r.ok) << r.error;
    }
    {
      RawServer stalled({Step::pause(half.count()), Step::send(http_head(200, "Content-Length: 7\r\n") + "{\"a\""), Step::hold()});
      point_at(stalled.base_url(), limit);
      const auto start = Clock::now();
      const HubResult r = c.run();
      const auto took = Clock::now() - start;
      expect_prefix(r, with_base(c.body_failed, stalled.base_url()));
      // 350 ms before the headers plus a fresh 700 ms for the body makes 1050 ms at least. A limit
      // counted from the start of the call would end it at about 700 ms.
      EXPECT_GE(took, half + limit);  // counted from the start of the body, not of the call
      EXPECT_LT(took, half + limit + 1500ms);
    }
  }
}

TEST_F(HubLink, BodyChoosesTheGetOrPostLimit) {
  // The answer takes 500 ms, between the two limits of 200 and 3000 ms, so the outcome shows which
  // one was applied.
  RawServer server({Step::pause(500), Step::send(http_head(200, "Content-Length: 2\r\n") + "{}")});
  Settings s;
  s.hub_base_url = server.base_url();
  s.hub_get_limit = 200ms;
  s.hub_post_limit = 3000ms;
  override_settings_for_tests(s);
  expect_prefix(hub_request("/x", nullptr), "hub injoignable (" + server.base_url() + "/x) : ");
  EXPECT_TRUE(hub_request("/x", json::object()).ok);
  s.hub_get_limit = 3000ms;
  s.hub_post_limit = 200ms;
  override_settings_for_tests(s);
  EXPECT_TRUE(hub_request("/x", nullptr).ok);
  // The limits are swapped, and now the POST is the one cut short. The body 0 counts as a body, so
  // it falls under the POST limit.
  expect_prefix(hub_request("/x", 0), "hub injoignable (" + server.base_url() + "/x) : ");
}

// The studio with its own address and its real 5 s limit.
TEST_F(HubLink, StudioThatNeverAnswersFailsAfterFiveSeconds) {
  std::unique_ptr<RawServer> studio;
  try {
    // No override is set in this test, so the studio's shipped address applies and the server has
    // to sit on its port, 4466. Construction throws when the port cannot be had, and the test is
    // then skipped rather than failed.
    studio = std::make_unique<RawServer>(std::vector<Step>{Step::hold()}, 4466);
  } catch (const std::exception&) {
    GTEST_SKIP() << "port 4466 is taken on this machine";
  }
  const auto start = Clock::now();
  const HubResult r = studio_health();
  const auto took = Clock::now() - start;
  expect_prefix(r, "Le studio est indisponible. (");
  // A second connection would mean a retry, which would also stretch the wait beyond the limit.
  EXPECT_EQ(studio->connections(), 1);
  EXPECT_GE(took, 5s);
  EXPECT_LT(took, 8s);
}

TEST_F(HubLink, ConcurrentCallsDoNotInterfere) {
  auto server = std::make_unique<HttpServer>([](const httplib::Request& req, httplib::Response& res) {
    // The delay makes the calls overlap; with instant answers they could finish one after another
    // and prove nothing.
    std::this_thread::sleep_for(100ms);
    res.set_content(json{{"path", req.target}}.dump(), "application/json");
  });
  point_at(server->base_url());
  // Declared after the server, so it is destroyed first. Futures from std::async wait for their
  // thread when destroyed, so even an early exit leaves no call running against a server that is
  // gone.
  std::vector<std::future<HubResult>> calls;
  for (int i = 0; i < 16; ++i) {
    // launch::async forces a thread for each call, and i is captured by value because the loop
    // changes it while the threads run.
    calls.push_back(std::async(std::launch::async, [i] {
      return i % 2 ? hub_request("/c?i=" + std::to_string(i), nullptr) : get_services();
    }));
  }
  for (int i = 0; i < 16; ++i) {
    const HubResult r = calls[static_cast<std::size_t>(i)].get();
    ASSERT_TRUE(r.ok) << r.error;
    // The server echoes the path it was asked for, so an answer handed to the wrong caller shows
    // up here.
    EXPECT_EQ(r.value["path"], i % 2 ? "/c?i=" + std::to_string(i) : "/api/vaza/services");
  }
}

}  // namespace
}  // namespace qel::hub

namespace qel::hub {
namespace {

using namespace std::chrono_literals;
using testing::RawServer;
using testing::Step;

// The limit of an exchange runs from the moment the page asked: time spent before the exchange
// began (waiting for a thread) counts, and a call that waited past its limit sends nothing.
TEST(HubLimits, RunFromTheMomentThePageAsked) {
  RawServer never({Step::hold()});
  Settings s;
  s.hub_base_url = never.base_url();
  s.hub_get_limit = 3000ms;
  override_settings_for_tests(s);
  const auto start = std::chrono::steady_clock::now();
  // The page asked 2000 ms ago under a limit of 3000 ms, so about 1000 ms remain. The bounds of
  // 800 and 2000 ms below lie around that; a limit counted afresh would take 3000 ms.
  const HubResult late = hub_request("/api/vaza/vardo-signals", nullptr, start - 2000ms);
  const auto took = std::chrono::steady_clock::now() - start;
  // Here the whole limit is already used up, so the call has to fail without connecting.
  const HubResult over = hub_request("/api/vaza/vardo-signals", nullptr, start - 3000ms);
  // This test has no fixture to clean up after it, so the override is removed by hand, before the
  // first ASSERT that could leave the test.
  override_settings_for_tests(std::nullopt);
  ASSERT_FALSE(late.ok);
  EXPECT_EQ(late.error.rfind("hub injoignable (", 0), 0u) << late.error;
  EXPECT_GE(took, 800ms);
  EXPECT_LT(took, 2000ms);
  // The text gives the full limit of 3000 ms, not the time that was left, and it is the same kind
  // of failure as a hub that cannot be reached.
  EXPECT_EQ(over.error, "hub injoignable (" + never.base_url() +
                            "/api/vaza/vardo-signals) : Operation timed out: no answer status and "
                            "headers within 3000 ms");
  // Only the first call connected.
  EXPECT_EQ(never.connections(), 1);
}

// Every test points the link at its own servers with its own limits: the shipped addresses and
// limits are pinned here.
TEST(HubLimits, ShippedSettings) {
  const Settings shipped;
  EXPECT_EQ(shipped.hub_base_url, "http://127.0.0.1:8791");
  EXPECT_EQ(shipped.studio_health_url, "http://127.0.0.1:4466/healthz");
  EXPECT_EQ(shipped.hub_get_limit, 25s);
  EXPECT_EQ(shipped.hub_post_limit, 95s);
  EXPECT_EQ(shipped.desk_read_limit, 10s);
  EXPECT_EQ(shipped.action_limit, 90s);
  EXPECT_EQ(shipped.studio_limit, 5s);
  // Without an override, current_settings() must give the shipped values again.
  override_settings_for_tests(std::nullopt);
  EXPECT_EQ(current_settings().hub_get_limit, 25s);
}

// Quitting ends the exchanges in flight at once, so that their threads can be joined.
TEST(HubLimits, CancelledExchangesEndAtOnce) {
  RawServer never({Step::hold()});
  Settings s;
  s.hub_base_url = never.base_url();
  // With 95 s allowed, an end within 2 s can come only from the cancellation.
  s.hub_post_limit = 95000ms;
  override_settings_for_tests(s);
  const auto start = std::chrono::steady_clock::now();
  auto call = std::async(std::launch::async, [] { return hub_request("/api/vaza/copy-trade", json{{"lots", 1}}); });
  // Gives the exchange time to get under way, so that the cancellation meets one in flight and not
  // one about to start.
  std::this_thread::sleep_for(300ms);
  cancel_exchanges();
  const HubResult r = call.get();
  const auto took = std::chrono::steady_clock::now() - start;
  // Cancelling is lasting: an exchange begun afterwards is refused too, so nothing new can start
  // while the application quits.
  const HubResult later = get_probe();
  // The cancelled state belongs to the whole process and would fail every later test that makes a
  // request. It is lifted before the assertions, because an ASSERT can end the test early.
  detail::resume_for_tests();
  override_settings_for_tests(std::nullopt);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cancelled"), std::string::npos) << r.error;
  EXPECT_LT(took, 2000ms);
  EXPECT_EQ(later.error, "client: exchange cancelled: the application is quitting");
}

}  // namespace
}  // namespace qel::hub
