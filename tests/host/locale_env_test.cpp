// The environment that makes GTK's and WebKit's own texts French whatever the user's locale.
#include "shell/locale_env.h"

#include <map>

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

struct Case {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> installed;  // locales the C library can load
  std::vector<EnvChange> expected;
};

class FrenchMessagesEnv : public ::testing::TestWithParam<Case> {};

TEST_P(FrenchMessagesEnv, Changes) {
  const Case& c = GetParam();
  auto getenv = [&](const char* name) -> const char* {
    auto it = c.env.find(name);
    return it == c.env.end() ? nullptr : it->second.c_str();
  };
  auto exists = [&](const std::string& name) {
    if (name == "C" || name == "POSIX") return true;
    for (const auto& l : c.installed)
      if (l == name) return true;
    return false;
  };
  EXPECT_EQ(french_messages_env(getenv, exists), c.expected);
}

const std::vector<std::string> kDebian = {"C.UTF-8"};
const std::vector<std::string> kWithFrench = {"C.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"};

INSTANTIATE_TEST_SUITE_P(
    Table, FrenchMessagesEnv,
    ::testing::Values(
        Case{"NothingSet", {}, kDebian, {{"LANGUAGE", "fr_FR:fr"}, {"LC_MESSAGES", "C.UTF-8"}}},
        Case{"PlainCPrefersFrench", {{"LANG", "C"}}, kWithFrench,
             {{"LANGUAGE", "fr_FR:fr"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}},
        Case{"EnglishInstalled", {{"LANG", "en_US.UTF-8"}}, kWithFrench, {{"LANGUAGE", "fr_FR:fr"}}},
        // A locale named but not generated behaves as C: gettext would ignore LANGUAGE.
        Case{"EnglishNotGenerated", {{"LANG", "en_US.UTF-8"}}, kDebian,
             {{"LANGUAGE", "fr_FR:fr"}, {"LC_MESSAGES", "C.UTF-8"}}},
        // LC_ALL overrides LC_MESSAGES, so the fallback has to go there.
        Case{"LcAllC", {{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, kWithFrench,
             {{"LANGUAGE", "fr_FR:fr"}, {"LC_ALL", "fr_FR.UTF-8"}}},
        Case{"LcMessagesBeforeLang", {{"LC_MESSAGES", "POSIX"}, {"LANG", "en_US.UTF-8"}}, kWithFrench,
             {{"LANGUAGE", "fr_FR:fr"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}},
        Case{"AlreadyFrench", {{"LANG", "fr_CA.UTF-8"}}, {"C.UTF-8", "fr_CA.UTF-8"}, {}},
        Case{"EmptyLcAllIgnored", {{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}}, kWithFrench, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::shell
