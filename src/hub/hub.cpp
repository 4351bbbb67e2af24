// Hub relay, desk commands and studio link: one exchange per call, fixed error texts.
#include "hub/hub.h"

#include <mutex>
#include <optional>
#include <vector>

#include "hub/answers.h"
#include "hub/http_exchange.h"
#include "hub/hub_settings.h"
#include "hub/path_rule.h"
#include "hub/text.h"

namespace qel::hub {
namespace {

using detail::HttpOutcome;
using detail::HttpRequest;
using nlohmann::json;

// Guards settings_override, which tests may replace while worker threads read it.
std::mutex settings_mutex;
std::optional<Settings> settings_override;

// Failure texts of a status outside 200–299 for the strict readers.
std::string http_status_failure(long status, const json& answer) {
  return "HTTP " + detail::status_text(status) + " \u2014 " + detail::json_text(answer);
}
// The answer is ignored: the text carries only the status.
std::string studio_status_failure(long status, const json&) {
  return "Le studio est indisponible. (HTTP " + detail::status_text(status) + ")";
}

// A GET, since `post` keeps its default of false. `asked` is passed on unchanged, so time spent
// waiting for a thread counts against the limit.
HttpOutcome exchange(std::string url, std::chrono::milliseconds limit, Asked asked) {
  HttpRequest request;
  request.url = std::move(url);
  request.limit = limit;
  request.asked = asked;
  return detail::perform_exchange(request);
}

HttpOutcome post_json(std::string url, std::chrono::milliseconds limit, Asked asked, const json& body,
                      std::vector<std::string> extra_headers = {}) {
  HttpRequest request;
  request.url = std::move(url);
  request.limit = limit;
  request.asked = asked;
  request.post = true;
  request.headers.push_back("Content-Type: application/json");
  for (std::string& header : extra_headers) request.headers.push_back(std::move(header));
  request.body = detail::json_text(body);
  return detail::perform_exchange(request);
}

}  // namespace

// Returns a copy made under the lock, so a call works with one consistent set of addresses and
// limits even if the override changes meanwhile. Without an override, the defaults apply.
Settings current_settings() {
  std::lock_guard lock(settings_mutex);
  return settings_override ? *settings_override : Settings{};
}

void override_settings_for_tests(std::optional<Settings> settings) {
  std::lock_guard lock(settings_mutex);
  settings_override = std::move(settings);
}

// The path is checked before anything is sent. A null body means GET with hub_get_limit; any other
// JSON value, even an empty object, means POST with hub_post_limit.
HubResult hub_request(const std::string& path, const json& body, Asked asked) {
  if (!detail::hub_path_allowed(path)) return HubResult::failure("Chemin hub invalide.");
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + path;
  const bool has_body = !body.is_null();
  const HttpOutcome out = has_body ? post_json(url, settings.hub_post_limit, asked, body)
                                   : exchange(url, settings.hub_get_limit, asked);
  // The fourth text is left out, so failed_status stays null and a status outside 200–299 gets the
  // relay's reading, unlike in the desk reads.
  return detail::result_of(out, {"hub injoignable (" + url + ") : ", "", "lecture (" + url + ") : "});
}

// Strict reader behind the desk commands: an outside-200–299 status with a JSON answer becomes
// "HTTP", the status and that answer, through http_status_failure.
HubResult hub_get_json(const std::string& path, Asked asked) {
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + path;
  return detail::result_of(exchange(url, settings.desk_read_limit, asked),
                           {"hub injoignable (" + url + ") : ", "", "json (" + url + ") : ", &http_status_failure});
}

HubResult get_probe(Asked asked) { return hub_get_json("/api/vaza/probe", asked); }
HubResult get_services(Asked asked) { return hub_get_json("/api/vaza/services", asked); }
HubResult get_action_queue(Asked asked) { return hub_get_json("/api/vaza/action-queue", asked); }
HubResult get_cash_summary(Asked asked) { return hub_get_json("/api/vaza/cash-summary", asked); }
HubResult get_vip_pipeline(Asked asked) { return hub_get_json("/api/vaza/vip-pipeline", asked); }
HubResult get_funnel(Asked asked) { return hub_get_json("/api/vaza/funnel", asked); }

// The panel id only names the caller's panel: the hub is asked for the whole probe.
HubResult reprobe_panel(const std::string& /*panel_id*/, Asked asked) {
  return hub_get_json("/api/vaza/probe", asked);
}

// `confirm` selects the address and the header together. With item 7, true posts {"item_id":7} to
// /api/vaza/vaza-shell with X-Vaza-Confirm; false posts the same body to /api/vaza/action-go
// without it.
HubResult trigger_go(std::uint32_t item_id, bool confirm, Asked asked) {
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + (confirm ? "/api/vaza/vaza-shell" : "/api/vaza/action-go");
  std::vector<std::string> extra;
  if (confirm) extra.emplace_back("X-Vaza-Confirm: yes");
  const HttpOutcome out = post_json(url, settings.action_limit, asked, json{{"item_id", item_id}}, std::move(extra));
  return detail::result_of(out, {"hub injoignable (" + url + ") : ", "", "json : ", &http_status_failure});
}

// The setting holds the whole address, so no path is added. The first two texts enclose the
// client's description in parentheses, as studio_status_failure does with the status.
HubResult studio_health(Asked asked) {
  const Settings settings = current_settings();
  return detail::result_of(exchange(settings.studio_health_url, settings.studio_limit, asked),
                           {"Le studio est indisponible. (", ")", "json studio : ", &studio_status_failure});
}

// The flag stays set: running exchanges stop at their next wake-up, and later ones fail before
// creating a curl handle.
void cancel_exchanges() { detail::cancel_all(); }

// Pairing is reserved to the owner's build: this application always refuses it.
HubResult studio_pairing() { return HubResult::failure("Connexion réservée au Vaza propriétaire."); }

}  // namespace qel::hub
