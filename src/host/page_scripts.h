#pragma once

namespace qel::host {

// member_site_page_script.js, embedded as text.
extern const char MEMBER_SITE_PAGE_SCRIPT[];

}  // namespace qel::host
