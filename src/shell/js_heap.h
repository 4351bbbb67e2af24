// How large the web processes' JavaScript heaps may grow between collections.
//
// JavaScriptCore sizes each heap (the page's and each worker's) from the machine's memory: a heap
// under a quarter of it may double before its next full collection, so on a 24 GiB desktop every
// heap doubles up to 6 GiB, and a worker that reads a 50 MB report reaches 4 to 5 times the
// file's size in resident memory before its collector catches up. The web processes already
// work within a 1 GiB budget (WebKit's memory-pressure settings, gtk_shell.cpp): the collector is
// told the same budget (JSC_forceRAMSize, read by each heap when it is made), so that it
// collects as it would on a 1 GiB machine. Reading a report stays above its speed target.
// A value the user set is kept. Plain C++ (no GTK).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/render_policy.h"

namespace qel::shell {

// The web processes' memory budget, in MiB: the memory-pressure limit and the collector's sizing.
inline constexpr std::uint64_t kWebMemoryBudgetMib = 1024;

inline constexpr const char* kJsHeapVariable = "JSC_forceRAMSize";

// The variable to set before any web process starts, or none when the user set it already.
// `current`: its value in the environment, if any.
std::optional<EnvSetting> js_heap_setting(const std::optional<std::string>& current);

}  // namespace qel::shell
