// The command registry: the thirteen commands that pages may invoke, their arguments and where
// they run, and the dispatch that checks the sender, decodes the arguments and runs them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace qel::host {

struct Greet { std::string name; };
struct OpenWorkspace { std::string space; };
struct HubRequest { std::string path; nlohmann::json body; };  // null body: none
struct ReprobePanel { std::string panel_id; };
struct TriggerGo { std::uint32_t item_id; bool confirm; };
struct NoArguments {};  // the desk reads and the studio commands

using Call = std::variant<Greet, OpenWorkspace, HubRequest, ReprobePanel, TriggerGo, NoArguments>;

enum class Runs { main_thread, async };

class ArgumentReader;

// One row of the registry: the command's name, where it runs, how its arguments are decoded and
// what it does. Main-thread commands run inside the dispatch and settle the reply themselves;
// async commands run on the worker pool and their result settles the reply. An async command's
// time limit (until the hub's status and headers) runs from `asked`, the moment the page asked,
// waiting for a thread included; `limit` tells that limit, so that the pool can answer in time
// for a call that no thread could take.
struct CommandInfo {
  std::string_view name;
  Runs runs;
  Call (*decode)(const ArgumentReader& args);  // throws on an argument error
  void (*on_main_thread)(shell::Shell& shell, const Call& call, shell::Reply reply);  // main_thread
  CommandResult (*on_worker)(const Call& call, std::chrono::steady_clock::time_point asked);  // async
  std::chrono::milliseconds (*limit)(const Call& call);                                      // async
};

// The registry, in its documented order.
std::span<const CommandInfo> command_registry();
const CommandInfo* find_command(std::string_view name);  // exact, case-sensitive

// Arguments are refused, before they are parsed, past this size or nesting depth (the arguments
// object itself is level 1).
inline constexpr std::size_t kMaxArgumentBytes = 1024 * 1024;
inline constexpr int kMaxArgumentDepth = 64;
inline constexpr const char* kArgumentsTooLarge = "Arguments refusés : ils dépassent 1 Mio.";
inline constexpr const char* kArgumentsTooDeep = "Arguments refusés : plus de 64 niveaux d'imbrication.";

// A decoded call, or the text of the rejection (unknown command, arguments too large or too
// deep, argument error). `args` is the page's JSON text.
using Decoded = std::variant<Call, std::string>;
Decoded decode_call(std::string_view command, std::string_view args);

// `greet`: "Hello, {name}!".
std::string greet(const std::string& name);

// True when the sender may invoke commands: the top-level document of the application's own
// origin, or of the member site on a page that the page script keeps (the desk, login, sign-in
// callbacks).
bool sender_allowed(const shell::Sender& sender, std::string_view app_origin,
                    std::string_view member_site_origin);
inline constexpr const char* kSenderRefused =
    "Appel refusé : seules les pages de l'application et de l'espace membre peuvent utiliser "
    "les commandes.";

// The shell's command handler.
void dispatch(shell::Shell& shell, const shell::Invocation& invocation, shell::Reply reply);

}  // namespace qel::host
