// The outcome of every command a page invokes: a JSON value for the page, or the plain text
// (UTF-8) its promise rejects with. The hub link produces it and the shell hands it back as is.
#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace qel {

struct CommandResult {
  bool ok = false;
  nlohmann::json value;
  std::string error;

  static CommandResult success(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

}  // namespace qel
