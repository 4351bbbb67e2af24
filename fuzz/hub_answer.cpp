// Hub answer handling: UTF-8 repair, JSON, the 300-character cut, the "erreur" convention, and
// the strict readers of the desk and studio commands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hub/answers.h"
#include "hub/text.h"

namespace {

std::string failed_status(long status, const nlohmann::json& answer) {
  return qel::hub::detail::status_text(status) + qel::hub::detail::json_text(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  using namespace qel::hub::detail;
  const long status = 100 + (data[0] | (data[1] << 8)) % 500;
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  const qel::CommandResult relay = relay_answer(status, body);
  if (relay.ok) (void)json_text(relay.value);

  HttpOutcome outcome;
  outcome.kind = HttpOutcome::Kind::complete;
  outcome.status = status;
  outcome.body.assign(body);
  const qel::CommandResult strict = result_of(outcome, {"u (", ")", "r : ", &failed_status});
  if (strict.ok) (void)json_text(strict.value);

  // The repaired text is valid UTF-8, and its cut never splits a character.
  const std::string text = decode_utf8_lossy(body);
  const std::string cut = first_characters(text, 300);
  if (decode_utf8_lossy(text) != text || decode_utf8_lossy(cut) != cut) __builtin_trap();
  return 0;
}
