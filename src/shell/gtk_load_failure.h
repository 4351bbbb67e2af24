// A page that cannot be reached: the French notice in place of WebKit's English one.
#pragma once

namespace qel::shell {

struct WindowEntry;

void connect_load_failure(WindowEntry& entry);

}  // namespace qel::shell
