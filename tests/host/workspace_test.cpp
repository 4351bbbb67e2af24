/*
 * Checks how the desktop app opens its windows by running setup_main_window and open_workspace
 * against a fake shell that records what was created, focused and handed to the browser. A test
 * sets up the shell, usually with the main window first, then asks for a space by name and
 * compares both the settled result and the shell's records. Windows are known by label, "main" and
 * "vaza_trader", and whether a label is still present decides between focusing, creating and
 * failing. Errors are injected by setting the fake's error fields before the call.
 */
#include <gtest/gtest.h>

#include "fake_shell.h"
#include "host/config.h"
#include "host/gate.h"
#include "host/windows.h"

namespace {

using namespace qel::host;
using qel::test::FakeShell;
using qel::test::Settled;

// Every request must be answered exactly once, and before open_workspace returns, since the count
// is read straight afterwards. Checking it here covers each space the tests ask for, refusals
// included.
Settled open(FakeShell& shell, const std::string& space) {
  Settled settled;
  open_workspace(shell, space, settled.reply());
  EXPECT_EQ(settled.calls, 1) << space;
  return settled;
}

TEST(SetupMainWindow, CreatesTheMemberSiteWindow) {
  FakeShell shell;
  // The returned optional carries an error text, so an empty one means success.
  ASSERT_FALSE(setup_main_window(shell, "/* page script */").has_value());
  ASSERT_EQ(shell.created, std::vector<std::string>{"main"});
  const auto& spec = shell.windows.at("main");
  EXPECT_EQ(spec.title, "QEL Vaza — Mon espace");
  EXPECT_EQ(spec.url, qel::config::kMemberSiteBaseUrl);
  EXPECT_EQ(spec.inner_size.width, 1440);
  EXPECT_EQ(spec.inner_size.height, 920);
  EXPECT_EQ(spec.min_size.width, 1024);
  EXPECT_EQ(spec.min_size.height, 700);
  EXPECT_EQ(spec.user_agent, "QELVaza/1.0 (KESTRAMOVILA VIP Desktop; macOS)");
  EXPECT_EQ(spec.top_frame_scripts, std::vector<std::string>{"/* page script */"});
  // The gate is called on the next line, so its presence is asserted first.
  ASSERT_TRUE(spec.gate);
  // The window's own start address has to pass its gate, or the first page would be refused.
  EXPECT_TRUE(spec.gate(*qel::shell::parse_url(qel::config::kMemberSiteBaseUrl)));
  EXPECT_EQ(spec.opener_origins, std::vector<std::string>{qel::config::kMemberSiteOrigin});
  EXPECT_FALSE(spec.downloads);  // the member site never saves files
}

TEST(SetupMainWindow, ReportsTheShellError) {
  FakeShell shell;
  shell.create_error = "pas d'affichage";
  // The comparison is with an optional, so it holds only if an error came back and its text is the
  // shell's, unchanged.
  EXPECT_EQ(setup_main_window(shell, ""), "pas d'affichage");
}

// One request has three outcomes depending on the window's state: absent, it is created; present,
// it is focused; closed, it is created again.
TEST(OpenWorkspace, LocalJournalCreatesThenFocusesThenRecreates) {
  FakeShell shell;
  setup_main_window(shell, "");
  EXPECT_TRUE(open(shell, "local-journal").result.ok);
  ASSERT_TRUE(shell.has_window("vaza_trader"));
  const auto& spec = shell.windows.at("vaza_trader");
  EXPECT_EQ(spec.title, "QEL Vaza — Journal local historique");
  EXPECT_EQ(spec.url, "qel://app/index.html");
  EXPECT_EQ(spec.inner_size.width, 1200);
  EXPECT_EQ(spec.inner_size.height, 820);
  EXPECT_EQ(spec.min_size.width, 900);
  EXPECT_EQ(spec.min_size.height, 600);
  // Unlike the main window, this one shows the app's own pages, so it gets no user agent of its
  // own, no injected script and no navigation gate.
  EXPECT_FALSE(spec.user_agent.has_value());
  EXPECT_TRUE(spec.top_frame_scripts.empty());
  EXPECT_FALSE(spec.gate);
  EXPECT_EQ(spec.opener_origins, std::vector<std::string>{"qel://app"});
  EXPECT_TRUE(spec.downloads);  // backups and exports

  auto second = open(shell, "local-journal");
  EXPECT_TRUE(second.result.ok);
  EXPECT_TRUE(second.result.value.is_null());
  // Still two creations after the second request: the existing window was brought forward, not
  // duplicated.
  EXPECT_EQ(shell.created, (std::vector<std::string>{"main", "vaza_trader"}));
  EXPECT_EQ(shell.focused, std::vector<std::string>{"vaza_trader"});

  shell.close("vaza_trader");
  EXPECT_TRUE(open(shell, "local-journal").result.ok);
  EXPECT_EQ(shell.created, (std::vector<std::string>{"main", "vaza_trader", "vaza_trader"}));
}

// Both names lead to the same "main" window. A request can focus it but not bring it back, so once
// it is closed both fail with a message for the user.
TEST(OpenWorkspace, VipAndTraderFocusTheMainWindowUntilItIsClosed) {
  FakeShell shell;
  setup_main_window(shell, "");
  for (const char* space : {"vip", "trader"}) {
    auto s = open(shell, space);
    EXPECT_TRUE(s.result.ok) << space;
    EXPECT_TRUE(s.result.value.is_null());
  }
  EXPECT_EQ(shell.focused, (std::vector<std::string>{"main", "main"}));
  shell.close("main");
  for (const char* space : {"vip", "trader"}) {
    auto s = open(shell, space);
    EXPECT_FALSE(s.result.ok);
    EXPECT_EQ(s.result.error, "Fenêtre Reze DAD introuvable.");
  }
  EXPECT_EQ(shell.created, std::vector<std::string>{"main"});  // never recreated
}

// These spaces need no window of the app, so setup_main_window is left out; the request ends at
// the browser opener, whose error text becomes the result's error.
TEST(OpenWorkspace, HubAndStudioOpenTheBrowser) {
  FakeShell shell;
  EXPECT_TRUE(open(shell, "hub").result.ok);
  EXPECT_TRUE(open(shell, "studio").result.ok);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://127.0.0.1:8791", "http://127.0.0.1:4466/"}));
  shell.opener_error = "Aucun navigateur";
  EXPECT_EQ(open(shell, "hub").result.error, "Aucun navigateur");
  EXPECT_TRUE(shell.windows.empty());
}

TEST(OpenWorkspace, RefusesOwnerAndUnknownSpaces) {
  FakeShell shell;
  setup_main_window(shell, "");
  EXPECT_EQ(open(shell, "owner").result.error, "Cet espace est réservé à l'équipe KESTRAMOVILA.");
  // Names are matched exactly, with no trimming or case folding, and the refused name is repeated
  // as received: " vip" keeps its space in the message.
  for (const std::string space : {"Vip", "VIP", "", " vip", "local_journal", "journal"})
    EXPECT_EQ(open(shell, space).result.error, "Espace inconnu : " + space);
  EXPECT_TRUE(shell.focused.empty());
  EXPECT_TRUE(shell.opened.empty());
  // The one window is the main one from the setup, so none of the refusals opened another.
  EXPECT_EQ(shell.created.size(), 1u);
}

TEST(OpenWorkspace, PassesShellErrorsOn) {
  FakeShell shell;
  setup_main_window(shell, "");
  shell.focus_error = "focus impossible";
  EXPECT_EQ(open(shell, "vip").result.error, "focus impossible");
  // Set only now, because the main window had to be created successfully for the focus error above
  // to be reached.
  shell.create_error = "création impossible";
  EXPECT_EQ(open(shell, "local-journal").result.error, "création impossible");
  EXPECT_FALSE(shell.has_window("vaza_trader"));
}

}  // namespace
