// Hub relay, desk commands and studio link: one exchange per call, fixed error texts.
#include "hub/hub.h"

#include <mutex>
#include <optional>
#include <vector>

#include "hub/http_exchange.h"
#include "hub/hub_settings.h"
#include "hub/text.h"

namespace qel::hub {
namespace {

using detail::HttpOutcome;
using detail::HttpRequest;
using Kind = detail::HttpOutcome::Kind;
using nlohmann::json;

std::mutex settings_mutex;
std::optional<Settings> settings_override;

bool is_success(long status) { return status >= 200 && status <= 299; }

// Dots written as "%2e"/"%2E" count as dots: a hub that decodes the path before resolving it
// would otherwise see a ".." that the check below let through.
std::string with_encoded_dots_decoded(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '2' && (path[i + 2] == 'e' || path[i + 2] == 'E')) {
      out.push_back('.');
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

// A hub path must start with "/" and never hold two dots in a row.
bool hub_path_allowed(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find("..") == std::string::npos &&
         with_encoded_dots_decoded(path).find("..") == std::string::npos;
}

HttpOutcome exchange(std::string url, std::chrono::milliseconds limit) {
  HttpRequest request;
  request.url = std::move(url);
  request.limit = limit;
  return detail::perform_exchange(request);
}

HttpOutcome post_json(std::string url, std::chrono::milliseconds limit, const json& body,
                      std::vector<std::string> extra_headers = {}) {
  HttpRequest request;
  request.url = std::move(url);
  request.limit = limit;
  request.post = true;
  request.headers.push_back("Content-Type: application/json");
  for (std::string& header : extra_headers) request.headers.push_back(std::move(header));
  request.body = detail::json_text(body);
  return detail::perform_exchange(request);
}

}  // namespace

Settings current_settings() {
  std::lock_guard lock(settings_mutex);
  return settings_override ? *settings_override : Settings{};
}

void override_settings_for_tests(std::optional<Settings> settings) {
  std::lock_guard lock(settings_mutex);
  settings_override = std::move(settings);
}

HubResult hub_request(const std::string& path, const json& body) {
  if (!hub_path_allowed(path)) return HubResult::failure("Chemin hub invalide.");
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + path;
  const bool has_body = !body.is_null();
  const HttpOutcome out = has_body ? post_json(url, settings.hub_post_limit, body)
                                   : exchange(url, settings.hub_get_limit);
  switch (out.kind) {
    case Kind::client_failed: return HubResult::failure("client: " + out.error);
    case Kind::no_status: return HubResult::failure("hub injoignable (" + url + ") : " + out.error);
    case Kind::body_failed: return HubResult::failure("lecture (" + url + ") : " + out.error);
    case Kind::complete: break;
  }

  const std::string text = detail::decode_utf8_lossy(out.body);
  std::optional<json> parsed = detail::parse_json(text);
  // An answer that is not JSON stands for an "erreur" holding its first 300 characters.
  json answer = parsed ? std::move(*parsed) : json{{"erreur", detail::first_characters(text, 300)}};

  const json* erreur = nullptr;
  if (answer.is_object()) {
    if (auto it = answer.find("erreur"); it != answer.end()) erreur = &*it;
  }
  if (is_success(out.status)) {
    if (!erreur) return HubResult::success(std::move(answer));
    if (erreur->is_string()) return HubResult::failure(erreur->get<std::string>());
    return HubResult::failure("La source demandée est indisponible.");
  }
  if (erreur && erreur->is_string()) return HubResult::failure(erreur->get<std::string>());
  return HubResult::failure("Le service répond avec une erreur (" + detail::status_text(out.status) + ").");
}

HubResult hub_get_json(const std::string& path) {
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + path;
  const HttpOutcome out = exchange(url, settings.desk_read_limit);
  switch (out.kind) {
    case Kind::client_failed: return HubResult::failure("client: " + out.error);
    case Kind::no_status: return HubResult::failure("hub injoignable (" + url + ") : " + out.error);
    case Kind::body_failed: return HubResult::failure("json (" + url + ") : " + out.error);
    case Kind::complete: break;
  }
  std::string error;
  std::optional<json> answer = detail::parse_json(out.body, &error);
  if (!answer) return HubResult::failure("json (" + url + ") : " + error);
  if (!is_success(out.status)) {
    return HubResult::failure("HTTP " + detail::status_text(out.status) + " \u2014 " + detail::json_text(*answer));
  }
  return HubResult::success(std::move(*answer));
}

HubResult get_probe() { return hub_get_json("/api/vaza/probe"); }
HubResult get_services() { return hub_get_json("/api/vaza/services"); }
HubResult get_action_queue() { return hub_get_json("/api/vaza/action-queue"); }
HubResult get_cash_summary() { return hub_get_json("/api/vaza/cash-summary"); }
HubResult get_vip_pipeline() { return hub_get_json("/api/vaza/vip-pipeline"); }
HubResult get_funnel() { return hub_get_json("/api/vaza/funnel"); }

// The panel id only names the caller's panel: the hub is asked for the whole probe.
HubResult reprobe_panel(const std::string& /*panel_id*/) { return hub_get_json("/api/vaza/probe"); }

HubResult trigger_go(std::uint32_t item_id, bool confirm) {
  const Settings settings = current_settings();
  const std::string url = settings.hub_base_url + (confirm ? "/api/vaza/vaza-shell" : "/api/vaza/action-go");
  std::vector<std::string> extra;
  if (confirm) extra.emplace_back("X-Vaza-Confirm: yes");
  const HttpOutcome out = post_json(url, settings.action_limit, json{{"item_id", item_id}}, std::move(extra));
  switch (out.kind) {
    case Kind::client_failed: return HubResult::failure("client: " + out.error);
    case Kind::no_status: return HubResult::failure("hub injoignable (" + url + ") : " + out.error);
    case Kind::body_failed: return HubResult::failure("json : " + out.error);
    case Kind::complete: break;
  }
  std::string error;
  std::optional<json> answer = detail::parse_json(out.body, &error);
  if (!answer) return HubResult::failure("json : " + error);
  if (!is_success(out.status)) {
    return HubResult::failure("HTTP " + detail::status_text(out.status) + " \u2014 " + detail::json_text(*answer));
  }
  return HubResult::success(std::move(*answer));
}

HubResult studio_health() {
  const Settings settings = current_settings();
  const HttpOutcome out = exchange(settings.studio_health_url, settings.studio_limit);
  switch (out.kind) {
    case Kind::client_failed: return HubResult::failure("client: " + out.error);
    case Kind::no_status: return HubResult::failure("Le studio est indisponible. (" + out.error + ")");
    case Kind::body_failed: return HubResult::failure("json studio : " + out.error);
    case Kind::complete: break;
  }
  std::string error;
  std::optional<json> answer = detail::parse_json(out.body, &error);
  if (!answer) return HubResult::failure("json studio : " + error);
  if (!is_success(out.status)) {
    return HubResult::failure("Le studio est indisponible. (HTTP " + detail::status_text(out.status) + ")");
  }
  return HubResult::success(std::move(*answer));
}

// Pairing is reserved to the owner's build: this application always refuses it.
HubResult studio_pairing() { return HubResult::failure("Connexion réservée au Vaza propriétaire."); }

}  // namespace qel::hub
