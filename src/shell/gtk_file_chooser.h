// The page's file choice (<input type=file>): the desktop's French dialog.
#pragma once

namespace qel::shell {

struct WindowEntry;

void connect_file_chooser(WindowEntry& entry);

}  // namespace qel::shell
