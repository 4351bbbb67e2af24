// The shell's GTK-free parts: the relay's message protocol, the link-opening rule, the targets a
// web view may navigate to, download naming and the unreachable-page notice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "shell/downloads.h"
#include "shell/navigation.h"
#include "shell/page_message.h"
#include "shell/unreachable_page.h"
#include "shell/worker_pool.h"

namespace {

using nlohmann::json;
using namespace qel::shell;

TEST(PageMessage, InvocationCarriesItsSenderAndItsArgumentsUnread) {
  // The first newline divides the message: the JSON envelope stands before it and the arguments
  // after it. The two parts are read differently, so a newline inside the envelope would move the
  // cut.
  auto m = read_page_message("main", "{\"kind\":\"invoke\",\"command\":\"greet\",\"origin\":\"qel://app\","
                                     "\"top\":true,\"path\":\"/index.html\"}\n{\"name\":\"é\"}");
  // std::get throws when the variant holds another alternative, so a message read as an error text
  // fails the test here without an assertion of its own.
  auto& inv = std::get<Invocation>(m);
  EXPECT_EQ(inv.command, "greet");
  EXPECT_EQ(inv.args, R"({"name":"é"})");  // still text: read only once the sender is accepted
  EXPECT_EQ(inv.sender.window_label, "main");
  EXPECT_EQ(inv.sender.origin, "qel://app");
  EXPECT_TRUE(inv.sender.top_frame);
  EXPECT_EQ(inv.sender.path, "/index.html");

  // Missing arguments are an empty object; a missing origin or top-ness counts against.
  auto bare = std::get<Invocation>(read_page_message("w", R"({"kind":"invoke","command":"x"})"));
  EXPECT_EQ(bare.args, "{}");
  EXPECT_EQ(bare.sender.origin, "null");
  EXPECT_FALSE(bare.sender.top_frame);

  // Whatever follows the envelope is the arguments' text, however broken: never parsed here.
  auto broken = std::get<Invocation>(read_page_message("w", "{\"kind\":\"invoke\",\"command\":\"x\"}\n{\"a\":\n[}"));
  // Only the first newline is a separator. The arguments hold a second one here, and it must come
  // through in its place.
  EXPECT_EQ(broken.args, "{\"a\":\n[}");
}

TEST(PageMessage, AnythingElseIsInvalidAndNothingThrows) {
  for (const char* text : {"", "not json", "[]", "\n{}", R"({"command":"greet"})", R"({"kind":7})",
                           R"({"kind":"invoke"})", R"({"kind":"invoke","command":3})", R"({"kind":"other"})",
                           // Each member of the envelope is of its own type, or the message is invalid.
                           R"({"kind":"invoke","command":"greet","origin":7})",
                           R"({"kind":"invoke","command":"greet","origin":null})",
                           R"({"kind":"invoke","command":"greet","path":["/"]})",
                           R"({"kind":"invoke","command":"greet","top":"true"})",
                           R"({"kind":"invoke","command":"greet","top":1})",
                           R"({"kind":"open","url":{"href":"https://x.test/"}})",
                           R"({"kind":"open"})",
                           // A link carries no arguments.
                           "{\"kind\":\"open\",\"url\":\"https://x.test/\"}\n{}"}) {
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its own,
    // and a variable declared there would be gone by the next line.
    PageMessage m;
    ASSERT_NO_THROW(m = read_page_message("main", text)) << text;
    // The error is the variant's string alternative. This has to be an ASSERT: with another
    // alternative, the std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(m)) << text;
    EXPECT_EQ(std::get<std::string>(m), kInvalidPageMessage) << text;
  }
}

TEST(PageMessage, OneTooLargeIsRefusedOnItsSize) {
  const std::string envelope = R"({"kind":"invoke","command":"greet","origin":"qel://app","top":true})";
  std::string args = R"({"name":")";
  // Fills the arguments so that the whole message is exactly at the limit: the total less the
  // envelope, 1 for the newline, the 9 characters of {"name":" already in args, and 2 for the
  // closing quote and brace. The size of args is read before the append changes it.
  args.append(kMaxPageMessageBytes - envelope.size() - 1 - args.size() - 2, 'x');
  args += "\"}";
  const std::string fits = envelope + "\n" + args;
  ASSERT_EQ(fits.size(), kMaxPageMessageBytes);
  // The limit is inclusive: a message of exactly kMaxPageMessageBytes is still read.
  EXPECT_TRUE(std::holds_alternative<Invocation>(read_page_message("w", fits)));
  // One byte more, or a broken envelope of that size: refused on the size, before any parse.
  for (const std::string& text : {fits + " ", std::string(kMaxPageMessageBytes + 1, '{')}) {
    // A run of opening braces is broken JSON, so a parse would give kInvalidPageMessage. Getting
    // the size error instead shows which check comes first, and that an oversized text costs no
    // parsing.
    auto m = read_page_message("w", text);
    ASSERT_TRUE(std::holds_alternative<std::string>(m));
    EXPECT_EQ(std::get<std::string>(m), kPageMessageTooLarge);
  }
}

TEST(LinkOpening, OnlyOpenableSchemesFromGrantedTopDocuments) {
  const std::vector<std::string> granted = {"qel://app"};
  struct Case {
    const char* url;
    const char* origin;
    bool top;
    bool opens;
  };
  // Each refused row has a single cause. The first eight keep an accepted sender and vary the
  // address; the last three keep an openable https address and spoil the sender, by frame, by
  // origin and by the "null" origin.
  const Case cases[] = {
      {"https://example.org/doc", "qel://app", true, true},
      {"http://example.org/", "qel://app", true, true},
      {"mailto:contact@example.org", "qel://app", true, true},
      {"tel:+33100000000", "qel://app", true, true},
      {"ftp://example.org/", "qel://app", true, false},
      {"javascript:alert(1)", "qel://app", true, false},
      {"file:///etc/passwd", "qel://app", true, false},
      {"not a url", "qel://app", true, false},
      {"https://example.org/", "qel://app", false, false},
      {"https://example.org/", "https://evil.test", true, false},
      {"https://example.org/", "null", true, false},
  };
  for (const auto& c : cases) {
    // The request goes through the message reader rather than being built by hand, so the row also
    // checks that url, origin and top reach the rule from the envelope.
    auto m = read_page_message("vaza_trader", json{{"kind", "open"}, {"url", c.url}, {"origin", c.origin},
                                                   {"top", c.top}}.dump());
    EXPECT_EQ(may_open_link(std::get<OpenRequest>(m), granted), c.opens) << c.url << " " << c.origin;
  }
}

TEST(LinkOpening, FoldersOnlyWhereThisShellSavedAFile) {
  const std::vector<std::string> granted = {"qel://app"};
  // Saved folders are kept as file addresses with their trailing slash, and the lookup uses that
  // same form.
  const std::set<std::string> saved = {"file:///home/t/Documents/"};
  struct Case {
    const char* url;
    const char* origin;
    bool top;
    bool opens;
  };
  // The match is on the whole address. The parent /home/t/ is a prefix of the saved folder, and
  // the .json file has the saved folder as its prefix; both are refused, so a prefix test in
  // either direction would break a row.
  const Case cases[] = {
      {"file:///home/t/Documents/", "qel://app", true, true},
      {"file:///home/t/Documents/", "qel://app", false, false},
      {"file:///home/t/Documents/", "https://evil.test", true, false},
      {"file:///home/t/", "qel://app", true, false},
      {"file:///home/t/Documents/qel-desk.json", "qel://app", true, false},
      {"https://example.org/", "qel://app", true, true},  // the link rule still holds beside it
  };
  // The request is built directly here, so member order matters: url then sender, and within the
  // sender label, origin and top frame.
  for (const auto& c : cases)
    EXPECT_EQ(may_open(OpenRequest{c.url, Sender{"vaza_trader", c.origin, c.top}}, granted, saved), c.opens)
        << c.url << " " << c.origin << " " << c.top;
}

TEST(Navigation, OnlySchemesTheViewLoadsAreFollowed) {
  struct Case {
    const char* url;
    bool shown;
  };
  const Case cases[] = {
      {"qel://app/index.html", true},
      {"http://127.0.0.1:8795/page.html", true},
      {"https://example.org/doc", true},
      {"about:blank", true},
      {"data:text/html,<p>x</p>", true},
      {"blob:qel://app/5f0c2a4e-1b7d-4c43-9a53-2f1e8d2b6a10", true},
      {"file:///tmp/export/", true},
      // Links for the opener: in the view they could only fail.
      {"mailto:contact@example.org", false},
      {"tel:+33100000000", false},
      {"ftp://example.org/no", false},
      {"qelx://app/index.html", false},
      {"webcal://example.org/cal.ics", false},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.url);
    // Each address must parse first, so that a false from view_can_show is a verdict on the scheme
    // and not the result of an empty Url.
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(view_can_show(*url, "qel"), c.shown) << c.url;
  }
  // Nothing parsed (an empty scheme) is never shown, whatever the app's scheme is called.
  EXPECT_FALSE(view_can_show(Url{}, "qel"));
  // Both schemes are empty here, so a plain equality test between them would answer yes. The empty
  // scheme needs its own refusal.
  EXPECT_FALSE(view_can_show(Url{}, ""));
}

TEST(Downloads, NameIsTheLastComponentOrADefault) {
  // Only the last component counts, which keeps a suggested name from climbing out of the download
  // folder: ../../etc/passwd becomes passwd. A trailing slash is dropped first, so dir/ gives dir.
  // When what is left is empty, . or .., as with a/.., the default name is used.
  const std::pair<const char*, const char*> cases[] = {
      {"qel-journal.csv", "qel-journal.csv"}, {"../../etc/passwd", "passwd"}, {"dir/", "dir"},
      {"", "telechargement"},                 {".", "telechargement"},       {"..", "telechargement"},
      {"/", "telechargement"},                {"a/..", "telechargement"},     {"été.json", "été.json"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(download_file_name(suggested), expected) << suggested;
}

TEST(Downloads, NeverOverAnExistingFile) {
  std::set<std::string> taken = {"/d/qel-desk.json", "/d/qel-desk (1).json", "/d/.bashrc", "/d/notes"};
  // The existence check is passed in, so the test decides which names are taken and never touches
  // the disk.
  auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  // The plain name and (1) are both taken, so the count goes on to (2). The number goes before the
  // extension, so the file keeps its type.
  EXPECT_EQ(free_download_path("/d", "qel-desk.json", exists), "/d/qel-desk (2).json");
  // The folder may come with or without a trailing slash; no double slash appears in the result.
  EXPECT_EQ(free_download_path("/d/", "new.csv", exists), "/d/new.csv");
  EXPECT_EQ(free_download_path("/d", ".bashrc", exists), "/d/.bashrc (1)");  // a leading dot is no extension
  EXPECT_EQ(free_download_path("/d", "notes", exists), "/d/notes (1)");
}

TEST(UnreachablePage, EscapesTheMessageAndKeepsTheTargetInsideItsScript) {
  // Both inputs try to break out of their place: the message holds markup and a literal
  // placeholder, the target a closing script tag followed by a script of its own.
  const std::string page =
      unreachable_page(LoadFailure::refused, "<b>refused</b> & \"{{target}}\"", "https://x.test/</script><script>alert(1)//",
                       true);
  EXPECT_NE(page.find("<title>Page indisponible</title>"), std::string::npos);
  EXPECT_NE(page.find("Impossible d'ouvrir cette page. Vérifie ta connexion internet, puis réessaie."),
            std::string::npos);
  // The {{target}} typed in the message must survive as text. If the template were filled by
  // repeated replacement over the whole page, the address would be pasted into the message too.
  EXPECT_NE(page.find("&lt;b&gt;refused&lt;/b&gt; &amp; &quot;{{target}}&quot;"), std::string::npos);
  EXPECT_EQ(page.find("<b>refused"), std::string::npos);
  EXPECT_NE(page.find(R"(var target="https://x.test/\u003c/script>\u003cscript>alert(1)//",)"), std::string::npos);
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_EQ(page.find("{{message}}"), std::string::npos);
  // The French cause comes first, the engine's text after it; the journal is offered or not.
  EXPECT_LT(page.find("Le serveur a refusé la connexion."), page.find("&lt;b&gt;refused"));
  EXPECT_NE(page.find("offerJournal=true"), std::string::npos);
  EXPECT_NE(unreachable_page(LoadFailure::other, "", "qel://app/", false).find("offerJournal=false"), std::string::npos);
}

TEST(UnreachablePage, EveryFailureHasItsOwnFrenchCause) {
  // The set keeps views, not copies, so the texts must outlive the calls that return them.
  std::set<std::string_view> causes;
  for (auto f : {LoadFailure::name_not_resolved, LoadFailure::refused, LoadFailure::timed_out,
                 LoadFailure::network_unreachable, LoadFailure::secure_connection, LoadFailure::page_stopped,
                 LoadFailure::other})
    causes.insert(load_failure_cause(f));
  // Two failures sharing a text would collapse into one entry and give 6. A new LoadFailure value
  // needs both the list above and this count extended.
  EXPECT_EQ(causes.size(), 7u);
  EXPECT_EQ(load_failure_cause(LoadFailure::name_not_resolved),
            "Le site est introuvable : son nom n'a pas pu être résolu, la connexion internet semble coupée.");
}

}  // namespace

namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, StalledTasksDoNotHoldBackTheNextOne) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> quick{0};
  {
    qel::shell::WorkerPool pool(256);
    for (int i = 0; i < 64; ++i)
      pool.submit([&] {
        // Each task sleeps until release is set. It uses the locals above by reference, which is
        // sound because they are declared before the pool and so outlive its tasks.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
      });
    pool.submit([&] { quick = 1; });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!quick && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    // This must not be an ASSERT: returning here would leave release false, and the pool's
    // destructor would wait forever for the 64 stalled tasks.
    EXPECT_EQ(quick, 1) << "a task waited behind 64 stalled ones";
    {
      // The flag changes under the mutex so that a task which has just found it false, but is not
      // asleep yet, cannot miss the notification.
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
  }
}

TEST(WorkerPool, GoingAwayWaitsForTheTasksInFlight) {
  std::atomic<bool> started{false}, finished{false};
  {
    qel::shell::WorkerPool pool(4);
    pool.submit([&] {
      // The test leaves the block only once this is set, so the pool is destroyed with the task
      // running and not merely queued.
      started = true;
      std::this_thread::sleep_for(200ms);
      finished = true;
    });
    while (!started) std::this_thread::sleep_for(1ms);
  }
  // Joined, not left running past the pool (and past the objects its task uses).
  EXPECT_TRUE(finished);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Past the thread ceiling, a waiting task still runs once its expiry comes, while the tasks in
// flight stay stalled; a task without expiry keeps waiting for a thread.
TEST(WorkerPool, AWaitingTaskRunsWhenItsTimeIsUp) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> expired_runs{0}, patient_runs{0};
  std::atomic<bool> stalled_done{false};
  {
    // A ceiling of one thread, which the first task occupies until release, so both later tasks
    // have to wait.
    qel::shell::WorkerPool pool(1);
    pool.submit([&] {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
      stalled_done = true;
    });
    const auto asked = std::chrono::steady_clock::now();
    // Submitted before the task with an expiry. If waiting tasks were simply taken in order, this
    // one would run first and the check on patient_runs would fail.
    pool.submit([&] { ++patient_runs; });
    pool.submit([&] { ++expired_runs; }, asked + 100ms);
    const auto until = asked + 5s;
    while (!expired_runs && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(expired_runs, 1) << "the expired task waited for a thread";
    // The lower bound shows that the task waited for its expiry and was not started at once on an
    // extra thread.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 100ms);
    // The only regular thread is still held at this point, so the expired task cannot have run on
    // it.
    EXPECT_FALSE(stalled_done);
    EXPECT_EQ(patient_runs, 0);
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
    while (!patient_runs && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  }
  // Checked after the pool is gone, when no task can still change the counts.
  EXPECT_EQ(patient_runs, 1);
  EXPECT_EQ(expired_runs, 1);  // run once, never again by a freed thread
}

}  // namespace

namespace {

TEST(Downloads, AFailedSaveIsExplainedByItsFolder) {
  // mkdtemp writes the final name over the X characters, so it needs a writable array and not a
  // string literal.
  char base_template[] = "/tmp/qel-save-XXXXXX";
  const std::string base = mkdtemp(base_template);
  const std::string file = base + "/fichier";
  std::fclose(std::fopen(file.c_str(), "w"));
  struct Case {
    std::string folder;
    std::uint64_t needed;
    const char* reason;  // nullptr: nothing wrong with the folder
  };
  // A plain file given as the folder, or a path below one, counts as a missing folder. The last
  // row asks for UINT64_MAX bytes, more than a disk can have free, so the full-disk answer comes
  // without filling anything.
  const Case cases[] = {
      {base, 10, nullptr},
      {base + "/absent", 10, "le dossier n'existe pas"},
      {file, 10, "le dossier n'existe pas"},
      {file + "/dessous", 10, "le dossier n'existe pas"},
      {base, UINT64_MAX, "le disque est plein"},
  };
  for (const auto& c : cases) {
    auto failure = qel::shell::diagnose_save_folder(c.folder, c.needed);
    if (!c.reason) {
      // The text after << is evaluated only when the expectation fails, that is, when failure does
      // hold a value to read.
      EXPECT_FALSE(failure) << c.folder << ": " << failure->reason;
      continue;
    }
    ASSERT_TRUE(failure) << c.folder;
    EXPECT_EQ(failure->reason, c.reason) << c.folder;
    EXPECT_FALSE(failure->system.empty()) << c.folder;
  }
  // rmdir removes only an empty folder, so the file has to go first.
  std::remove(file.c_str());
  rmdir(base.c_str());
}

}  // namespace
