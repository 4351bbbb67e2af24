/*
 * Turns the outcome of an HTTP exchange into a CommandResult. result_of handles transport failures
 * first, then either hands a complete answer to relay_answer or, when the wording has a
 * failed_status function, requires JSON and a 2xx status. relay_answer is the lenient path: it
 * repairs the text and reads the "erreur" key.
 */
#include "hub/answers.h"

#include <optional>

#include "hub/text.h"

namespace qel::hub::detail {
namespace {

using nlohmann::json;

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

CommandResult result_of(const HttpOutcome& out, const Wording& wording) {
  switch (out.kind) {
    case HttpOutcome::Kind::client_failed:
      return CommandResult::failure("client: " + out.error);
    case HttpOutcome::Kind::no_status:
      return CommandResult::failure(wording.unreachable + out.error + wording.unreachable_end);
    case HttpOutcome::Kind::body_failed:
      return CommandResult::failure(wording.unreadable + out.error);
    case HttpOutcome::Kind::complete:
      break;
  }
  if (!wording.failed_status) return relay_answer(out.status, out.body);
  // The body is parsed before the status is looked at.
  std::string error;
  // Parsed as received, without the UTF-8 repair of relay_answer, so a body that is not JSON fails
  // as unreadable even with status 500.
  std::optional<json> answer = parse_json(out.body, &error);
  if (!answer) return CommandResult::failure(wording.unreadable + error);
  if (!is_success(out.status)) return CommandResult::failure(wording.failed_status(out.status, *answer));
  return CommandResult::success(std::move(*answer));
}

CommandResult relay_answer(long status, std::string_view body) {
  const std::string text = decode_utf8_lossy(body);
  std::optional<json> parsed = parse_json(text);
  // An answer that is not JSON stands for an "erreur" holding its first 300 characters.
  json answer = parsed ? std::move(*parsed) : json{{"erreur", first_characters(text, 300)}};

  // Points into answer, so it must not be used after the move. Presence is what counts: with
  // status 200, {"erreur": null} still fails, with the generic text.
  const json* erreur = nullptr;
  if (answer.is_object()) {
    if (auto it = answer.find("erreur"); it != answer.end()) erreur = &*it;
  }
  if (is_success(status)) {
    if (!erreur) return CommandResult::success(std::move(answer));
    if (erreur->is_string()) return CommandResult::failure(erreur->get<std::string>());
    return CommandResult::failure("La source demandée est indisponible.");
  }
  if (erreur && erreur->is_string()) return CommandResult::failure(erreur->get<std::string>());
  return CommandResult::failure("Le service répond avec une erreur (" + status_text(status) + ").");
}

}  // namespace qel::hub::detail
