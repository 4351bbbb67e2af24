#include "shell/locale_env.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qel::shell {
namespace {

constexpr const char* kLanguage = "fr_FR:fr";
// Message locales tried when the user's cannot carry translations: French first, then the
// C library's UTF-8 locale, which every Debian system has.
constexpr const char* kFallbacks[] = {"fr_FR.UTF-8", "C.UTF-8"};

bool is_plain_c(const std::string& name) { return name == "C" || name == "POSIX"; }

}  // namespace

std::vector<EnvChange> french_messages_env(const std::function<const char*(const char*)>& getenv,
                                           const std::function<bool(const std::string&)>& locale_exists) {
  // The message locale as the C library resolves it: LC_ALL, then LC_MESSAGES, then LANG.
  const char* all = getenv("LC_ALL");
  const bool all_set = all && *all;
  std::string messages = "C";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value && *value) {
      messages = value;
      break;
    }
  }
  const bool usable = !is_plain_c(messages) && locale_exists(messages);
  if (usable && messages.rfind("fr", 0) == 0) return {};  // already French: keep its variant

  std::vector<EnvChange> changes = {{"LANGUAGE", kLanguage}};
  if (usable) return changes;
  for (const char* fallback : kFallbacks) {
    if (locale_exists(fallback)) {
      changes.push_back({all_set ? "LC_ALL" : "LC_MESSAGES", fallback});
      break;
    }
  }
  return changes;
}

bool locale_exists(const std::string& name) {
  locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (!loc) return false;
  freelocale(loc);
  return true;
}

void use_french_messages() {
  auto changes = french_messages_env([](const char* name) { return std::getenv(name); },
                                     [](const std::string& name) { return locale_exists(name); });
  for (const auto& change : changes) setenv(change.name.c_str(), change.value.c_str(), 1);
}

}  // namespace qel::shell
