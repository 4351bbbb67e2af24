// Page scripts of the shell, kept as real .js files beside this header and embedded as text.
#pragma once

namespace qel::shell {

extern const char kBridgePageScript[];   // bridge_page.js: page world, every frame
extern const char kBridgeRelayScript[];  // bridge_relay.js: isolated world, every frame

}  // namespace qel::shell
