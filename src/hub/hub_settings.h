// Addresses and time limits of the hub link. Production code uses the fixed defaults; tests
// point the link at their own loopback servers with short limits.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qel::hub {

struct Settings {
  std::string hub_base_url = "http://127.0.0.1:8791";
  std::string studio_health_url = "http://127.0.0.1:4466/healthz";
  std::chrono::milliseconds hub_get_limit{25'000};
  std::chrono::milliseconds hub_post_limit{95'000};
  std::chrono::milliseconds desk_read_limit{10'000};
  std::chrono::milliseconds action_limit{90'000};
  std::chrono::milliseconds studio_limit{5'000};
};

// The settings every call uses: the defaults unless a test replaced them.
Settings current_settings();

// Test hook: replaces the settings of later calls; nullopt restores the defaults.
void override_settings_for_tests(std::optional<Settings> settings);

}  // namespace qel::hub
