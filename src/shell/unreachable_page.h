// The French notice shown in place of a page that cannot be reached, with a retry button.
#pragma once

#include <string>
#include <string_view>

namespace qel::shell {

extern const char kUnreachablePageHtml[];  // unreachable_page.html, embedded as text

// The notice for `failing_uri`, showing the engine's `message` (HTML-escaped); the retry button
// loads `failing_uri` again.
std::string unreachable_page(std::string_view message, std::string_view failing_uri);

}  // namespace qel::shell
