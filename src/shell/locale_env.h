// The application speaks French whatever the user's locale: GTK's and WebKit's own texts (file
// choosers, buttons, error pages) come from gettext, which reads LANGUAGE, but only under a message
// locale that exists and is not C. Plain C++: computes the environment changes, applied at start
// before GTK and the web processes read them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qel::shell {

struct EnvChange {
  std::string name;
  std::string value;

  bool operator==(const EnvChange&) const = default;
};

// `getenv` reads the current environment (nullptr when unset); `locale_exists` tells whether the
// C library can load a locale by that name.
std::vector<EnvChange> french_messages_env(const std::function<const char*(const char*)>& getenv,
                                           const std::function<bool(const std::string&)>& locale_exists);

// True when the C library can load the locale (newlocale).
bool locale_exists(const std::string& name);

// Applies french_messages_env to this process's environment (call before any thread starts).
void use_french_messages();

}  // namespace qel::shell
