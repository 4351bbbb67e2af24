// How an exchange's outcome becomes a command result: one mapping for every hub and studio
// command, worded per kind of exchange.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "hub/http_exchange.h"

namespace qel::hub::detail {

// The texts of one kind of exchange, and how it reads its answer.
struct Wording {
  std::string unreachable;      // before the client's description when no status came
  std::string unreachable_end;  // after it
  std::string unreadable;       // before the client's or the parser's description of a bad body
  // The failure text for a status outside 200–299 with a JSON answer. Null: the relay's reading
  // applies instead (lossy text, a non-JSON answer stands for its "erreur", the "erreur" member).
  std::string (*failed_status)(long status, const nlohmann::json& answer) = nullptr;
};

// The one outcome → result mapping.
CommandResult result_of(const HttpOutcome& outcome, const Wording& wording);

// The relay's reading of a complete answer: status and raw body bytes.
CommandResult relay_answer(long status, std::string_view body);

}  // namespace qel::hub::detail
