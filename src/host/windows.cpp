/*
 * Describes the two windows and carries out open_workspace. The main window is created by
 * setup_main_window and afterwards only focused, while the journal window is created on request
 * and focused if it already exists. Each branch of open_workspace settles the reply once, either
 * on the spot or, for the browser spaces, from the callback given to open_url.
 */
#include "host/windows.h"

#include <utility>

#include "host/config.h"
#include "host/gate.h"

namespace qel::host {
namespace {

// Takes the reply by reference because it settles it before returning; the caller keeps ownership.
// A missing window is a failure, not a reason to create one.
void focus(shell::Shell& shell, const char* label, const char* missing, shell::Reply& reply) {
  if (!shell.has_window(label)) {
    reply(shell::InvokeResult::failure(missing));
    return;
  }
  if (auto error = shell.focus_window(label)) {
    reply(shell::InvokeResult::failure(*error));
    return;
  }
  reply(shell::InvokeResult::success());
}

// The callback owns the reply, so it is settled when open_url reports back, with its error text or
// with null.
void open_in_browser(shell::Shell& shell, const char* url, shell::Reply reply) {
  shell.open_url(url, [reply = std::move(reply)](std::optional<std::string> error) {
    reply(error ? shell::InvokeResult::failure(*error) : shell::InvokeResult::success());
  });
}

}  // namespace

shell::WindowSpec main_window_spec(std::string page_script) {
  shell::WindowSpec spec;
  spec.label = kMainLabel;
  spec.title = kMainTitle;
  spec.url = config::kMemberSiteBaseUrl;
  spec.inner_size = {1440, 920};
  spec.min_size = {1024, 700};
  spec.user_agent = kMemberUserAgent;
  spec.top_frame_scripts.push_back(std::move(page_script));
  spec.gate = member_navigation_allowed;
  spec.opener_origins = {config::kMemberSiteOrigin};
  return spec;
}

shell::WindowSpec journal_window_spec(const shell::Shell& shell) {
  shell::WindowSpec spec;
  spec.label = kJournalLabel;
  spec.title = kJournalTitle;
  spec.url = shell.app_url("index.html");
  spec.inner_size = {1200, 820};
  spec.min_size = {900, 600};
  spec.opener_origins = {shell.app_origin()};
  spec.downloads = true;  // backups and exports; the member site never writes files
  return spec;
}

std::optional<std::string> setup_main_window(shell::Shell& shell, std::string page_script) {
  return shell.create_window(main_window_spec(std::move(page_script)));
}

void open_workspace(shell::Shell& shell, const std::string& space, shell::Reply reply) {
  if (space == "vip" || space == "trader") {
    focus(shell, kMainLabel, kMainWindowMissing, reply);
  } else if (space == "hub") {
    open_in_browser(shell, config::kHubUrl, std::move(reply));
  } else if (space == "studio") {
    open_in_browser(shell, config::kStudioUrl, std::move(reply));
  } else if (space == "owner") {
    reply(shell::InvokeResult::failure(kOwnerRefused));
  } else if (space == "local-journal") {
    // The label decides: a second request focuses the existing journal, and only when no window
    // has the label is one created.
    if (shell.has_window(kJournalLabel)) {
      auto error = shell.focus_window(kJournalLabel);
      reply(error ? shell::InvokeResult::failure(*error) : shell::InvokeResult::success());
    } else if (auto error = shell.create_window(journal_window_spec(shell))) {
      reply(shell::InvokeResult::failure(*error));
    } else {
      reply(shell::InvokeResult::success());
    }
  } else {
    reply(shell::InvokeResult::failure(kUnknownSpacePrefix + space));
  }
}

}  // namespace qel::host
