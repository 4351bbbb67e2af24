// HTTP exchanges with the local hub (127.0.0.1:8791) and studio (127.0.0.1:4466).
// Every function blocks for the whole exchange: callers run them on the worker pool, never on
// the main loop. Each call uses its own HTTP client; nothing is shared between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qel::hub {

// The outcome of every hub and studio command: the commands' one result type.
using HubResult = CommandResult;

// Every call takes `asked`, the moment the page asked: its time limit until the status line and
// headers runs from then, so that time spent waiting for a thread counts. A call whose limit is
// already over sends nothing and fails at once.
using Asked = std::chrono::steady_clock::time_point;

// Generic relay used by the interface. A null `body` means no body (GET); anything else is POSTed.
HubResult hub_request(const std::string& path, const nlohmann::json& body, Asked asked = Asked::clock::now());

// The shared GET of the desk reads: fixed path, 10 s limit, "erreur" not consulted.
HubResult hub_get_json(const std::string& path, Asked asked = Asked::clock::now());

// Fixed desk reads.
HubResult get_probe(Asked asked = Asked::clock::now());
HubResult get_services(Asked asked = Asked::clock::now());
HubResult get_action_queue(Asked asked = Asked::clock::now());
HubResult get_cash_summary(Asked asked = Asked::clock::now());
HubResult get_vip_pipeline(Asked asked = Asked::clock::now());
HubResult get_funnel(Asked asked = Asked::clock::now());
HubResult reprobe_panel(const std::string& panel_id, Asked asked = Asked::clock::now());
HubResult trigger_go(std::uint32_t item_id, bool confirm, Asked asked = Asked::clock::now());

// Studio link.
HubResult studio_health(Asked asked = Asked::clock::now());
HubResult studio_pairing();

// Ends every exchange in flight, and fails every later one at once, with a client error: the
// application is quitting.
void cancel_exchanges();

}  // namespace qel::hub
