// HTTP exchanges with the local hub (127.0.0.1:8791) and studio (127.0.0.1:4466).
// Every function blocks for the whole exchange: callers run them on the worker pool, never on
// the main loop. Each call uses its own HTTP client; nothing is shared between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qel::hub {

// The outcome of every hub and studio command: the commands' one result type.
using HubResult = CommandResult;

// Generic relay used by the interface. A null `body` means no body (GET); anything else is POSTed.
HubResult hub_request(const std::string& path, const nlohmann::json& body);

// The shared GET of the desk reads: fixed path, 10 s limit, "erreur" not consulted.
HubResult hub_get_json(const std::string& path);

// Fixed desk reads.
HubResult get_probe();
HubResult get_services();
HubResult get_action_queue();
HubResult get_cash_summary();
HubResult get_vip_pipeline();
HubResult get_funnel();
HubResult reprobe_panel(const std::string& panel_id);
HubResult trigger_go(std::uint32_t item_id, bool confirm);

// Studio link.
HubResult studio_health();
HubResult studio_pairing();

// While it lives, the exchanges made on this thread count their time limit (until the status
// and headers) from `asked`, the moment the page asked, rather than from their own start: time
// spent waiting for a thread is part of the limit.
class AskedAt {
 public:
  explicit AskedAt(std::chrono::steady_clock::time_point asked);
  ~AskedAt();
  AskedAt(const AskedAt&) = delete;
  AskedAt& operator=(const AskedAt&) = delete;

 private:
  std::optional<std::chrono::steady_clock::time_point> previous_;
};

// Ends every exchange in flight, and fails every later one at once, with a client error: the
// application is quitting.
void cancel_exchanges();

}  // namespace qel::hub
