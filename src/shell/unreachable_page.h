// The French notice shown in place of a page that cannot be reached: why, in French, then the
// engine's own text in smaller type; a retry button that shows it is trying, and a way to the
// local journal, which works without the network.
#pragma once

#include <string>
#include <string_view>

namespace qel::shell {

extern const char kUnreachablePageHtml[];  // unreachable_page.html, embedded as text

// What went wrong, as far as the engine tells.
enum class LoadFailure {
  name_not_resolved,
  refused,
  timed_out,
  network_unreachable,
  secure_connection,
  page_stopped,  // its web process died twice in a row
  other,
};

// One French sentence for the trader.
std::string_view load_failure_cause(LoadFailure failure);

// The notice for `failing_uri`, showing the cause and the engine's `message` (both HTML-escaped);
// the retry button loads `failing_uri` again; `offer_journal` shows the button that opens the
// local journal (not in the journal itself).
std::string unreachable_page(LoadFailure failure, std::string_view message, std::string_view failing_uri,
                             bool offer_journal);

}  // namespace qel::shell
