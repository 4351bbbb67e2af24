/*
 * Turns a page's invocation into a checked, typed call and runs it. One constant table ties each
 * command name to its argument decoder, its handler and, for async commands, its time limit. An
 * invocation passes through the sender check, the table lookup, the bounded JSON parse and the
 * row's decoder, and a failure at one of these steps is answered at once with an error text. A
 * decoded call then runs directly on the shell or goes to its worker with a deadline.
 */
#include "host/commands.h"

#include <array>
#include <limits>

#include "common/json_nesting.h"
#include "host/config.h"
#include "host/gate.h"
#include "host/windows.h"
#include "hub/hub.h"
#include "hub/hub_settings.h"

namespace qel::host {
namespace {

using nlohmann::json;

// Thrown by the reader and caught in decode_with, where its text becomes the error side of the
// Decoded result.
struct ArgumentError {
  std::string text;
};

}  // namespace

// Reads the arguments object of one command by key; throws ArgumentError on a bad value.
class ArgumentReader {
 public:
  // Keeps a reference to the JSON and a view of the name, so both must outlive the reader.
  ArgumentReader(std::string_view command, const json& args) : command_(command), args_(args) {}

  std::string text(const char* key) const {
    const json& v = required(key);
    if (!v.is_string()) throw invalid(key, "un texte");
    return v.get<std::string>();
  }
  bool boolean(const char* key) const {
    const json& v = required(key);
    if (!v.is_boolean()) throw invalid(key, "un booléen");
    return v.get<bool>();
  }
  // Accepts integers only: 3.0 is refused because JSON parsing stores it as a float. 4294967295
  // passes the first test; 4294967296 fails it, is kept out of the second by its unsigned type,
  // and throws; -1 is signed and negative, so it throws too.
  std::uint32_t u32(const char* key) const {
    const json& v = required(key);
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= max)
      return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
        v.get<std::int64_t>() <= static_cast<std::int64_t>(max))
      return static_cast<std::uint32_t>(v.get<std::int64_t>());
    throw invalid(key, "un entier de 0 à 4294967295");
  }
  // A missing key and an explicit null give the same null, which hub_request's limit relies on to
  // choose between its two values.
  json any_optional(const char* key) const {
    auto it = args_.find(key);
    return it == args_.end() ? json(nullptr) : *it;
  }

 private:
  const json& required(const char* key) const {
    auto it = args_.find(key);
    if (it == args_.end())
      throw ArgumentError{"Argument manquant pour " + std::string(command_) + " : " + key + "."};
    return *it;
  }
  ArgumentError invalid(const char* key, const char* expected) const {
    return ArgumentError{"Argument invalide pour " + std::string(command_) + " : " + key +
                         " doit être " + expected + "."};
  }

  std::string_view command_;
  const json& args_;
};

namespace {

// std::get throws if the call holds another alternative, so a row's handlers must ask for the type
// that its own decoder builds.
template <class T>
const T& as(const Call& call) {
  return std::get<T>(call);
}

using Asked = std::chrono::steady_clock::time_point;
using Ms = std::chrono::milliseconds;

Call no_arguments(const ArgumentReader&) { return NoArguments{}; }
// Reads the settings at each call rather than when the table is built, so a later override still
// counts.
Ms desk_read_limit(const Call&) { return hub::current_settings().desk_read_limit; }

// The row of a desk read: no arguments, a fixed GET.
template <hub::HubResult (*read)(Asked)>
constexpr CommandInfo desk_read(std::string_view name) {
  // The read function is a template argument, so the lambda needs no capture.
  return {name, Runs::async, &no_arguments, nullptr, [](const Call&, Asked asked) { return read(asked); },
          &desk_read_limit};
}

// Columns are name, thread, decoder, main-thread handler, worker handler and limit. A main-thread
// row leaves the last two null and an async row leaves the main-thread handler null; dispatch
// picks by the thread column without testing for null, so the two must agree.
const std::array<CommandInfo, 13> kRegistry{{
    {"greet", Runs::main_thread,
     [](const ArgumentReader& r) -> Call { return Greet{r.text("name")}; },
     [](shell::Shell&, const Call& c, shell::Reply reply) {
       reply(CommandResult::success(greet(as<Greet>(c).name)));
     },
     nullptr, nullptr},
    {"open_workspace", Runs::main_thread,
     [](const ArgumentReader& r) -> Call { return OpenWorkspace{r.text("space")}; },
     [](shell::Shell& shell, const Call& c, shell::Reply reply) {
       open_workspace(shell, as<OpenWorkspace>(c).space, std::move(reply));
     },
     nullptr, nullptr},
    {"hub_request", Runs::async,
     [](const ArgumentReader& r) -> Call { return HubRequest{r.text("path"), r.any_optional("body")}; },
     nullptr,
     [](const Call& c, Asked asked) {
       return hub::hub_request(as<HubRequest>(c).path, as<HubRequest>(c).body, asked);
     },
     [](const Call& c) {
       const hub::Settings settings = hub::current_settings();
       return as<HubRequest>(c).body.is_null() ? settings.hub_get_limit : settings.hub_post_limit;
     }},
    desk_read<&hub::get_probe>("get_probe"),
    desk_read<&hub::get_services>("get_services"),
    desk_read<&hub::get_action_queue>("get_action_queue"),
    desk_read<&hub::get_cash_summary>("get_cash_summary"),
    desk_read<&hub::get_vip_pipeline>("get_vip_pipeline"),
    desk_read<&hub::get_funnel>("get_funnel"),
    {"reprobe_panel", Runs::async,
     [](const ArgumentReader& r) -> Call { return ReprobePanel{r.text("panelId")}; }, nullptr,
     [](const Call& c, Asked asked) { return hub::reprobe_panel(as<ReprobePanel>(c).panel_id, asked); },
     &desk_read_limit},
    {"trigger_go", Runs::async,
     [](const ArgumentReader& r) -> Call {
       // Read first, so when both arguments are bad the error names itemId.
       const std::uint32_t item = r.u32("itemId");
       return TriggerGo{item, r.boolean("confirm")};
     },
     nullptr,
     [](const Call& c, Asked asked) {
       return hub::trigger_go(as<TriggerGo>(c).item_id, as<TriggerGo>(c).confirm, asked);
     },
     [](const Call&) { return hub::current_settings().action_limit; }},
    {"studio_health", Runs::async, &no_arguments, nullptr,
     [](const Call&, Asked asked) { return hub::studio_health(asked); },
     [](const Call&) { return hub::current_settings().studio_limit; }},
    // Answered without an exchange: nothing to wait for.
    {"studio_pairing", Runs::async, &no_arguments, nullptr,
     [](const Call&, Asked) { return hub::studio_pairing(); }, [](const Call&) { return Ms{0}; }},
}};

}  // namespace

std::span<const CommandInfo> command_registry() { return kRegistry; }

// Exact, case-sensitive match. The pointer leads into the constant table, so it stays valid while
// the program runs.
const CommandInfo* find_command(std::string_view name) {
  for (const auto& info : kRegistry)
    if (info.name == name) return &info;
  return nullptr;
}

namespace {

Decoded decode_with(const CommandInfo& info, std::string_view args_text) {
  // The size bound comes before the nesting scan, and both come before the parse, so oversized or
  // too deeply nested text is never parsed.
  if (args_text.size() > kMaxArgumentBytes) return std::string(kArgumentsTooLarge);
  if (json_nesting_depth(args_text, kMaxArgumentDepth) > kMaxArgumentDepth)
    return std::string(kArgumentsTooDeep);
  // With exceptions off, malformed text yields a discarded value, which is not an object; it
  // therefore gets the same error as valid JSON such as [1].
  const json args = json::parse(args_text, nullptr, false);
  if (!args.is_object())
    return "Arguments invalides pour " + std::string(info.name) + " : un objet JSON est attendu.";
  try {
    return info.decode(ArgumentReader(info.name, args));
  } catch (const ArgumentError& e) {
    return e.text;
  }
}

}  // namespace

Decoded decode_call(std::string_view command, std::string_view args_text) {
  const CommandInfo* info = find_command(command);
  if (!info) return shell::unknown_command_error(command);
  return decode_with(*info, args_text);
}

std::string greet(const std::string& name) { return "Hello, " + name + "!"; }

// The top-frame test comes first, so an embedded frame is refused even when its origin is the
// app's own.
bool sender_allowed(const shell::Sender& sender, std::string_view app_origin,
                    std::string_view member_site_origin) {
  if (!sender.top_frame) return false;
  if (sender.origin == app_origin) return true;
  // A member page that the page script sends back to the desk may still run its inline scripts
  // before it goes: only the pages the script keeps may invoke.
  return sender.origin == member_site_origin && member_page_kept(sender.path);
}

// The sender is checked before the name, so a refused page gets the same answer whether or not the
// command exists.
void dispatch(shell::Shell& shell, const shell::Invocation& invocation, shell::Reply reply) {
  if (!sender_allowed(invocation.sender, shell.app_origin(), config::kMemberSiteOrigin)) {
    reply(shell::InvokeResult::failure(kSenderRefused));
    return;
  }
  const CommandInfo* info = find_command(invocation.command);
  if (!info) {
    reply(shell::InvokeResult::failure(shell::unknown_command_error(invocation.command)));
    return;
  }
  Decoded decoded = decode_with(*info, invocation.args);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply(shell::InvokeResult::failure(*error));
    return;
  }
  Call call = std::move(std::get<Call>(decoded));
  if (info->runs == Runs::main_thread) {
    info->on_main_thread(shell, call, std::move(reply));
    return;
  }
  // Time counts from here, before the work is handed over. The limit must be computed before the
  // call is moved into the lambda, since hub_request's depends on the body.
  const auto asked = std::chrono::steady_clock::now();
  const auto expires = asked + info->limit(call);
  shell.spawn([work = info->on_worker, call = std::move(call), asked] { return work(call, asked); },
              std::move(reply), expires);
}

}  // namespace qel::host
