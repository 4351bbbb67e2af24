// Which navigation targets a web view can show itself.
#pragma once

#include <string_view>

#include "shell/url.h"

namespace qel::shell {

// True for the schemes the web view loads (the web's, local files, inline documents and the
// application's own scheme). Anything else (mailto:, tel:, ftp:, an unknown scheme) could only
// end in a failed load: such links are for the URL opener, never for the view.
bool view_can_show(const Url& url, std::string_view app_scheme);

}  // namespace qel::shell
