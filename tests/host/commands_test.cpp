/*
 * Follows a page's call from its JSON text to its reply: the sender's origin and path, the
 * decoding into a typed Call or a French error text, and the registry row that names the thread.
 * The decoding and sender rules run as tables. dispatch, which joins the steps, runs against a
 * FakeShell that records spawned work without running it and a Settled that counts replies. A
 * command run inline therefore shows as one reply by the time dispatch returns, an async one as
 * one pending item and no reply. Decoding errors are compared whole, so new wording in the host
 * must be copied here.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_shell.h"
#include "host/commands.h"
#include "host/config.h"

namespace {

using nlohmann::json;
using namespace qel::host;

// The arguments stay raw text until decode_call parses them, so a row can also hold JSON whose top
// level is not an object, such as [].
struct DecodeCase {
  const char* command;
  const char* args;   // JSON text
  const char* error;  // expected rejection, or nullptr when the call decodes
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, AcceptsOrRejectsBeforeAnyWork) {
  const auto& c = GetParam();
  Decoded d = decode_call(c.command, c.args);
  if (c.error) {
    // Ends the test when a bad call was decoded after all; the std::get below would otherwise
    // throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(d)) << c.command << " " << c.args;
    EXPECT_EQ(std::get<std::string>(d), c.error);
  } else {
    // The streamed message is evaluated only when the check fails, so std::get<std::string> does
    // not run on a decoded Call, where it would throw.
    EXPECT_TRUE(std::holds_alternative<Call>(d))
        << c.command << " " << c.args << ": " << std::get<std::string>(d);
  }
}

// Unknown keys are ignored, but known ones match by case: panelid leaves panelId missing. A null
// counts as present, so for name it is a wrong type and not a missing argument, while body takes
// null or any other JSON. itemId covers the range of 32 unsigned bits: 0 and 4294967295 pass, -1
// and 4294967296 do not, and 1.0 is refused because a number written with a fraction is not an
// integer in JSON for Modern C++. open-workspace with {} reports the unknown command, not a
// missing space.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DecodeTable,
    testing::Values(
        DecodeCase{"greet", R"({"name":"été"})", nullptr},
        DecodeCase{"greet", R"({"name":""})", nullptr},
        DecodeCase{"greet", R"({"name":"x","extra":1})", nullptr},
        DecodeCase{"greet", R"({})", "Argument manquant pour greet : name."},
        DecodeCase{"greet", R"({"name":42})", "Argument invalide pour greet : name doit être un texte."},
        DecodeCase{"greet", R"({"name":null})", "Argument invalide pour greet : name doit être un texte."},
        DecodeCase{"greet", R"({"Name":"x"})", "Argument manquant pour greet : name."},
        DecodeCase{"greet", R"([])", "Arguments invalides pour greet : un objet JSON est attendu."},
        DecodeCase{"open_workspace", R"({"space":"vip"})", nullptr},
        DecodeCase{"open_workspace", R"({"space":true})",
                   "Argument invalide pour open_workspace : space doit être un texte."},
        DecodeCase{"hub_request", R"({"path":"/api/x"})", nullptr},
        DecodeCase{"hub_request", R"({"path":"/api/x","body":null})", nullptr},
        DecodeCase{"hub_request", R"({"path":"/api/x","body":[1,{"a":"b"}]})", nullptr},
        DecodeCase{"hub_request", R"({"path":"/api/x","body":"text"})", nullptr},
        DecodeCase{"hub_request", R"({"body":{}})", "Argument manquant pour hub_request : path."},
        DecodeCase{"hub_request", R"({"path":["/api"]})",
                   "Argument invalide pour hub_request : path doit être un texte."},
        DecodeCase{"get_probe", R"({})", nullptr}, DecodeCase{"get_services", R"({"x":1})", nullptr},
        DecodeCase{"get_action_queue", R"({})", nullptr}, DecodeCase{"get_cash_summary", R"({})", nullptr},
        DecodeCase{"get_vip_pipeline", R"({})", nullptr}, DecodeCase{"get_funnel", R"({})", nullptr},
        DecodeCase{"studio_health", R"({})", nullptr}, DecodeCase{"studio_pairing", R"({})", nullptr},
        DecodeCase{"reprobe_panel", R"({"panelId":"p1"})", nullptr},
        DecodeCase{"reprobe_panel", R"({"panelid":"p1"})", "Argument manquant pour reprobe_panel : panelId."},
        DecodeCase{"reprobe_panel", R"({"panelId":7})",
                   "Argument invalide pour reprobe_panel : panelId doit être un texte."},
        DecodeCase{"trigger_go", R"({"itemId":0,"confirm":true})", nullptr},
        DecodeCase{"trigger_go", R"({"itemId":4294967295,"confirm":false})", nullptr},
        DecodeCase{"trigger_go", R"({"itemId":-1,"confirm":true})",
                   "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
        DecodeCase{"trigger_go", R"({"itemId":1.5,"confirm":true})",
                   "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
        DecodeCase{"trigger_go", R"({"itemId":1.0,"confirm":true})",
                   "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
        DecodeCase{"trigger_go", R"({"itemId":4294967296,"confirm":true})",
                   "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
        DecodeCase{"trigger_go", R"({"itemId":"5","confirm":true})",
                   "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
        DecodeCase{"trigger_go", R"({"itemId":5})", "Argument manquant pour trigger_go : confirm."},
        DecodeCase{"trigger_go", R"({"itemId":5,"confirm":"true"})",
                   "Argument invalide pour trigger_go : confirm doit être un booléen."},
        DecodeCase{"trigger_go", R"({"itemId":5,"confirm":1})",
                   "Argument invalide pour trigger_go : confirm doit être un booléen."},
        // Names are matched exactly.
        DecodeCase{"Greet", R"({"name":"x"})", "Commande inconnue : Greet"},
        DecodeCase{"GREET", R"({"name":"x"})", "Commande inconnue : GREET"},
        DecodeCase{"open-workspace", R"({})", "Commande inconnue : open-workspace"},
        DecodeCase{"", R"({})", "Commande inconnue : "}));

TEST(Decode, KeepsTheValues) {
  // The largest itemId must come through whole: a signed 32-bit step on the way would turn
  // 4294967295 into -1. Either std::get throws, and so fails the test, if the call was rejected or
  // became another command.
  auto go = std::get<TriggerGo>(std::get<Call>(decode_call("trigger_go", R"({"itemId":4294967295,"confirm":true})")));
  EXPECT_EQ(go.item_id, 4294967295u);
  EXPECT_TRUE(go.confirm);
  auto hub = std::get<HubRequest>(std::get<Call>(decode_call("hub_request", R"({"path":"/p","body":{"a":[1]}})")));
  EXPECT_EQ(hub.path, "/p");
  EXPECT_EQ(hub.body, json::parse(R"({"a":[1]})"));
  // An absent body is stored as JSON null, so the handler needs no separate flag for it.
  auto no_body = std::get<HubRequest>(std::get<Call>(decode_call("hub_request", R"({"path":"/p"})")));
  EXPECT_TRUE(no_body.body.is_null());
  EXPECT_EQ(std::get<ReprobePanel>(std::get<Call>(decode_call("reprobe_panel", R"({"panelId":"é"})"))).panel_id, "é");
}

// Adding or moving a command means changing the counts and the names here as well as the registry.
TEST(Registry, ThirteenCommandsWithTheirThreads) {
  auto registry = command_registry();
  ASSERT_EQ(registry.size(), 13u);
  int main_thread = 0;
  for (const auto& c : registry) {
    // Compares addresses, not contents: the registry must be a view of the same rows that
    // find_command searches, not a copy. It also keeps names unique, since a lookup by a repeated
    // name can match only one of its rows.
    EXPECT_EQ(find_command(c.name), &c);
    ASSERT_NE(c.decode, nullptr) << c.name;
    // Each row holds the handler of the thread it names, and only that one.
    EXPECT_EQ(c.on_main_thread != nullptr, c.runs == Runs::main_thread) << c.name;
    EXPECT_EQ(c.on_worker != nullptr, c.runs == Runs::async) << c.name;
    if (c.runs == Runs::main_thread) {
      ++main_thread;
      EXPECT_TRUE(c.name == "greet" || c.name == "open_workspace") << c.name;
    }
  }
  // Names are unique by the lookup above, so two rows that each pass the name check must be greet
  // and open_workspace, once each.
  EXPECT_EQ(main_thread, 2);
}

// The name goes in byte for byte, with no trimming and no escaping: two leading spaces follow the
// greeting's own, which makes three, and the tags stay as text.
TEST(Greet, AnswersTheNameUnchanged) {
  EXPECT_EQ(greet(""), "Hello, !");
  EXPECT_EQ(greet("été"), "Hello, été!");
  EXPECT_EQ(greet("  <b>x</b> "), "Hello,   <b>x</b> !");
}

// The origin "member" is shorthand that the test expands to the member site's origin. The default
// path is one that member pages may call from, so a row that leaves it out is decided by its
// origin and by top alone.
struct SenderCase {
  const char* origin;
  bool top;
  bool allowed;
  const char* path = "/vaza/vip";  // the sending document's path when it loaded
};

class SenderTable : public testing::TestWithParam<SenderCase> {};

TEST_P(SenderTable, OnlyTopDocumentsOfTheTwoOrigins) {
  const auto& c = GetParam();
  qel::shell::Sender sender{"main", c.origin, c.top, c.path};
  // The shorthand is replaced before the check, so sender_allowed sees only full origins; the
  // others pass through unchanged.
  std::string origin = c.origin;
  if (origin == "member") origin = "https://kestramovila.com";
  sender.origin = origin;
  EXPECT_EQ(sender_allowed(sender, "qel://app", "https://kestramovila.com"), c.allowed) << origin << c.path;
}

// Origins must match whole: another scheme, a port or a www prefix makes a different one. A frame
// that is not the top document is refused even with the right origin. Member paths match by whole
// segments: /vaza/vip/alertes lies under /vaza/vip, but /vaza/vipx does not, and a parent such as
// /compte does not pass because /compte/login does. An empty path is refused too.
INSTANTIATE_TEST_SUITE_P(
    Senders, SenderTable,
    testing::Values(SenderCase{"qel://app", true, true}, SenderCase{"member", true, true},
                    SenderCase{"qel://app", false, false}, SenderCase{"member", false, false},
                    SenderCase{"qel://evil", true, false}, SenderCase{"null", true, false},
                    SenderCase{"http://127.0.0.1:8791", true, false},
                    SenderCase{"https://www.kestramovila.com", true, false},
                    SenderCase{"https://kestramovila.com:8443", true, false},
                    SenderCase{"http://kestramovila.com", true, false}, SenderCase{"", true, false},
                    // Member pages invoke only from the pages that the page script keeps.
                    SenderCase{"member", true, true, "/vaza/vip/"}, SenderCase{"member", true, true, "/vaza/vip/alertes"},
                    SenderCase{"member", true, true, "/compte/login"}, SenderCase{"member", true, true, "/compte/login/reset"},
                    SenderCase{"member", true, true, "/api/auth/callback"},
                    SenderCase{"member", true, false, "/blog"}, SenderCase{"member", true, false, "/"},
                    SenderCase{"member", true, false, "/vaza"}, SenderCase{"member", true, false, "/vaza/vipx"},
                    SenderCase{"member", true, false, "/compte"}, SenderCase{"member", true, false, "/api/auth"},
                    SenderCase{"member", true, false, ""},
                    // The journal's own pages are not member pages: any path.
                    SenderCase{"qel://app", true, true, "/index.html"}));

TEST(Dispatch, RunsMainThreadCommandsInline) {
  qel::test::FakeShell shell;
  qel::test::Settled settled;
  dispatch(shell, {"greet", json{{"name", "Zoé"}}.dump(), {"vaza_trader", "qel://app", true}}, settled.reply());
  // No event loop runs here, so the reply must have come before dispatch returned.
  ASSERT_EQ(settled.calls, 1);
  EXPECT_TRUE(settled.result.ok);
  EXPECT_EQ(settled.result.value, "Hello, Zoé!");
}

TEST(Dispatch, RefusesSendersAndBadCallsWithoutWork) {
  struct Case {
    qel::shell::Invocation invocation;
    std::string error;
  };
  // The first two rows stop at the sender, one for not being the top document and one for its
  // origin, although their arguments are good. The last two come from an accepted sender and stop
  // at the command name and at the argument's range.
  const Case cases[] = {
      {{"greet", json{{"name", "x"}}.dump(), {"vaza_trader", "qel://app", false}}, kSenderRefused},
      {{"hub_request", json{{"path", "/api"}}.dump(), {"main", "https://evil.test", true}}, kSenderRefused},
      {{"nope", json::object().dump(), {"vaza_trader", "qel://app", true}}, "Commande inconnue : nope"},
      {{"trigger_go", json{{"itemId", -1}, {"confirm", true}}.dump(), {"vaza_trader", "qel://app", true}},
       "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."},
  };
  for (const auto& c : cases) {
    // A new shell and a new Settled for each case, so that the counts below start from zero.
    qel::test::FakeShell shell;
    qel::test::Settled settled;
    dispatch(shell, c.invocation, settled.reply());
    // A refusal is still answered, and exactly once: a caller waiting on the reply would otherwise
    // hang, and a second reply would settle it twice.
    EXPECT_EQ(settled.calls, 1) << c.invocation.command;
    EXPECT_FALSE(settled.result.ok);
    EXPECT_EQ(settled.result.error, c.error);
    // Together with the empty list of windows, this shows that the refusal came before any handler
    // could start work.
    EXPECT_EQ(shell.spawned, 0);
    EXPECT_TRUE(shell.created.empty());
  }
}

TEST(Dispatch, StartsAsyncCommandsOnTheWorkerPool) {
  qel::test::FakeShell shell;
  qel::test::Settled settled;
  dispatch(shell, {"trigger_go", json{{"itemId", 4294967295u}, {"confirm", true}}.dump(), {"main", "qel://app", true}},
           settled.reply());
  EXPECT_EQ(shell.spawned, 1);
  EXPECT_EQ(settled.calls, 0);  // answered later, from the pool
}

// A call that no thread takes in time is answered when its shipped limit is over, counted from
// the moment of the dispatch.
TEST(Dispatch, AsyncCallsExpireWithTheirShippedLimit) {
  using namespace std::chrono_literals;
  // The limit of hub_request depends on its body: absent or null gives 25 s, any other value gives
  // 95 s, even 0, so the test is for null and not for a false-like value. A limit of 0 s means
  // that the call expires at the moment of its dispatch. The senders are left empty and filled in
  // by the loop.
  const std::pair<qel::shell::Invocation, std::chrono::milliseconds> cases[] = {
      {{"hub_request", R"({"path":"/x"})", {}}, 25s},
      {{"hub_request", R"({"path":"/x","body":null})", {}}, 25s},
      {{"hub_request", R"({"path":"/x","body":0})", {}}, 95s},
      {{"get_probe", "{}", {}}, 10s},
      {{"get_funnel", "{}", {}}, 10s},
      {{"reprobe_panel", R"({"panelId":"p"})", {}}, 10s},
      {{"trigger_go", R"({"itemId":1,"confirm":false})", {}}, 90s},
      {{"studio_health", "{}", {}}, 5s},
      {{"studio_pairing", "{}", {}}, 0s},
  };
  // Taken by value because the loop writes the sender into its own copy; the table is const.
  for (auto [invocation, limit] : cases) {
    invocation.sender = {"vaza_trader", "qel://app", true};
    qel::test::FakeShell shell;
    qel::test::Settled settled;
    // dispatch reads the clock somewhere between these two readings, so the deadline can be
    // checked without a guessed tolerance. With readings of 100.000 s and 100.002 s and a limit of
    // 25 s, it must lie from 125.000 s to 125.002 s, however slow the machine is.
    const auto before = std::chrono::steady_clock::now();
    dispatch(shell, invocation, settled.reply());
    const auto after = std::chrono::steady_clock::now();
    // Must stop the test on failure, as the next lines index the first pending item.
    ASSERT_EQ(shell.pending.size(), 1u) << invocation.command;
    EXPECT_GE(shell.pending[0].expires, before + limit) << invocation.command << " " << invocation.args;
    EXPECT_LE(shell.pending[0].expires, after + limit) << invocation.command << " " << invocation.args;
  }
}

}  // namespace

namespace {

// `depth` nested arrays around 0, inside the arguments object: {"name":"x","deep":[[…0…]]}.
std::string nested_args(int depth) {
  // The arguments object is itself the first level, so depth - 1 arrays follow: nested_args(2)
  // gives {"name":"x","deep":[0]}. The depth must be at least 1, since a negative count would
  // become a huge size.
  return R"({"name":"x","deep":)" + std::string(static_cast<std::size_t>(depth - 1), '[') + "0" +
         std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

// The depth limit is met exactly: 64 levels pass and 65 do not. The row of 100000 brackets is far
// below the size limit, so only its depth can refuse it, while 200 brackets in a string pass
// although they exceed 64.
TEST(Dispatch, BoundsTheArgumentsBeforeReadingThem) {
  struct Case {
    std::string command;
    std::string args;
    std::string error;  // empty: accepted
  };
  // One MiB is 1048576 bytes. The accepted row cuts 30 from it and adds 21 bytes of JSON around
  // the text, 1048567 in all, just under; the refused one adds 11 to the whole text, 1048587, just
  // over.
  const std::string big_text(1024 * 1024, 'a');
  const Case cases[] = {
      {"greet", nested_args(64), ""},
      {"greet", nested_args(65), kArgumentsTooDeep},
      {"hub_request", R"({"path":"/p","body":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       kArgumentsTooDeep},
      // Brackets inside strings are text, not nesting.
      {"greet", R"({"name":")" + std::string(200, '[') + R"("})", ""},
      {"greet", R"({"name":"x","pad":")" + big_text.substr(0, 1024 * 1024 - 30) + R"("})", ""},
      {"greet", R"({"name":")" + big_text + R"("})", kArgumentsTooLarge},
  };
  for (const auto& c : cases) {
    qel::test::FakeShell shell;
    qel::test::Settled settled;
    dispatch(shell, {c.command, c.args, {"vaza_trader", "qel://app", true}}, settled.reply());
    if (c.error.empty()) {
      // An accepted call is either answered inline with success or spawned once, so a row may use
      // a command of either thread.
      EXPECT_TRUE(settled.calls == 1 ? settled.result.ok : shell.spawned == 1) << c.args.substr(0, 80);
    } else {
      EXPECT_EQ(settled.calls, 1);
      EXPECT_EQ(settled.result.error, c.error) << c.args.substr(0, 80);
      EXPECT_EQ(shell.spawned, 0);
    }
  }
  // The sender comes first: a refused page learns nothing about its arguments.
  qel::test::FakeShell shell;
  qel::test::Settled settled;
  dispatch(shell, {"greet", nested_args(1000), {"main", "https://evil.test", true}}, settled.reply());
  // From an accepted sender, 1000 levels would give kArgumentsTooDeep.
  EXPECT_EQ(settled.result.error, kSenderRefused);
}

}  // namespace
