// The relay's page messages: any text read as one, never throwing, with its envelope's members
// carried over exactly and the arguments left as the text after the envelope.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/page_message.h"

using namespace qel::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PageMessage message = read_page_message("main", text);  // a throw ends the run as a finding
  if (size > kMaxPageMessageBytes && std::get_if<std::string>(&message) == nullptr) __builtin_trap();
  if (std::holds_alternative<std::string>(message)) return 0;

  const std::size_t line_end = text.find('\n');
  const auto envelope = nlohmann::json::parse(text.substr(0, line_end), nullptr, false);
  if (!envelope.is_object()) __builtin_trap();
  const Sender& sender = std::holds_alternative<Invocation>(message) ? std::get<Invocation>(message).sender
                                                                       : std::get<OpenRequest>(message).sender;
  if (sender.window_label != "main") __builtin_trap();
  if (sender.origin != envelope.value("origin", std::string("null"))) __builtin_trap();
  if (sender.top_frame != envelope.value("top", false)) __builtin_trap();
  if (sender.path != envelope.value("path", std::string())) __builtin_trap();

  if (const auto* invocation = std::get_if<Invocation>(&message)) {
    if (envelope.at("kind") != "invoke" || invocation->command != envelope.at("command")) __builtin_trap();
    const std::string expected = line_end == std::string_view::npos ? "{}" : std::string(text.substr(line_end + 1));
    if (invocation->args != expected) __builtin_trap();
  } else {
    const auto& open = std::get<OpenRequest>(message);
    if (line_end != std::string_view::npos || envelope.at("kind") != "open" || open.url != envelope.at("url"))
      __builtin_trap();
    // Whatever the message says, the opener never serves a frame or an origin it was not granted.
    const std::vector<std::string> granted = {"qel://app"};
    if (may_open(open, granted, {"file:///home/t/"}) && (!sender.top_frame || sender.origin != "qel://app"))
      __builtin_trap();
  }
  return 0;
}
