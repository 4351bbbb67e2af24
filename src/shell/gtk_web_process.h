// A window's web process that dies: the window reloads its page, which is told so once it has
// loaded again (the journal is stored: nothing of it is lost). One that dies again within a
// few seconds of its reload gets a notice with a retry button instead of a reload loop.
#pragma once

namespace qel::shell {

struct WindowEntry;

void connect_web_process(WindowEntry& entry);

}  // namespace qel::shell
