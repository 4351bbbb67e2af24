// HTTP exchanges with the local hub (127.0.0.1:8791) and studio (127.0.0.1:4466).
// Every function blocks for the whole exchange: callers run them on the worker pool, never on
// the main loop. Each call uses its own HTTP client; nothing is shared between calls.
#pragma once

#include <cstdint>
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

}  // namespace qel::hub
