// Invoke argument decoding: any command name of the registry, any argument text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto registry = qel::host::command_registry();
  // The first byte picks the command (or, past the registry, a name that is not one).
  const std::size_t pick = data[0] % (registry.size() + 1);
  const std::string_view command = pick < registry.size() ? registry[pick].name : std::string_view("Greet");
  const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  const qel::host::Decoded decoded = qel::host::decode_call(command, args);
  if (auto* call = std::get_if<qel::host::Call>(&decoded)) {
    if (auto* hub = std::get_if<qel::host::HubRequest>(call)) (void)hub->body.dump();
  }
  return 0;
}
