// Temporary stand-in until the HTTP exchanges land: every command refuses clearly.
#include "hub/hub.h"

namespace qel::hub {
namespace {
// Shared by every command here except studio_pairing: arguments are ignored and no exchange is
// made, so callers get the failure at once. These definitions carry the same names as those in
// hub.cpp, so a program can link only one of the two.
HubResult pending() { return HubResult::failure("Service hub indisponible dans cette version."); }
}  // namespace

HubResult hub_request(const std::string&, const nlohmann::json&) { return pending(); }
HubResult get_probe() { return pending(); }
HubResult get_services() { return pending(); }
HubResult get_action_queue() { return pending(); }
HubResult get_cash_summary() { return pending(); }
HubResult get_vip_pipeline() { return pending(); }
HubResult get_funnel() { return pending(); }
HubResult reprobe_panel(const std::string&) { return pending(); }
HubResult trigger_go(std::uint32_t, bool) { return pending(); }
HubResult studio_health() { return pending(); }
HubResult studio_pairing() { return HubResult::failure("Connexion réservée au Vaza propriétaire."); }
}  // namespace qel::hub
