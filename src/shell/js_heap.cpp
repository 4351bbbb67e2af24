/*
 * Gives the budget in bytes (1024 << 20 = 1073741824), unless the variable exists, even empty.
 */
#include "shell/js_heap.h"

namespace qel::shell {

std::optional<EnvSetting> js_heap_setting(const std::optional<std::string>& current) {
  if (current.has_value()) return std::nullopt;
  return EnvSetting{kJsHeapVariable, std::to_string(kWebMemoryBudgetMib << 20), std::nullopt};
}

}  // namespace qel::shell
