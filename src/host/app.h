#pragma once

namespace qel::host {

// The host's start function: options, then the shell's application and event loop.
int run(int argc, char** argv);

}  // namespace qel::host
