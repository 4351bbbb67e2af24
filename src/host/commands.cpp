/*
 * Turns a command name and argument text sent by a page into a typed call and runs it, driven by
 * one constant table. dispatch checks the sender first, then decode_call finds the row, bounds the
 * size and depth of the text, parses it and lets the row's decoder build a Call. Text in place of
 * a Call is a rejection and goes straight to the reply. A Call runs at once on the main thread or
 * goes to shell.spawn, as the row says.
 */
#include "host/commands.h"

#include <array>
#include <limits>

#include "host/config.h"
#include "host/gate.h"
#include "host/windows.h"
#include "hub/hub.h"

namespace qel::host {
namespace {

using nlohmann::json;

struct ArgumentError {
  std::string text;
};

}  // namespace

// Reads the arguments object of one command by key; throws ArgumentError on a bad value.
class ArgumentReader {
 public:
  // Keeps a view and a reference, not copies, so the name and the JSON object must outlive the
  // reader; decode_call uses it as a temporary within one decode.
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
  // Accepts whole numbers only: 4294967295 passes, while 4294967296, -1 and 1.0 are refused, 1.0
  // because the JSON library stores it as a float.
  std::uint32_t u32(const char* key) const {
    const json& v = required(key);
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= max)
      return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    // is_number_integer is also true for unsigned values, hence the exclusion. The sign is tested
    // before the cast, which would otherwise turn -1 into 4294967295.
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
        v.get<std::int64_t>() <= static_cast<std::int64_t>(max))
      return static_cast<std::uint32_t>(v.get<std::int64_t>());
    throw invalid(key, "un entier de 0 à 4294967295");
  }
  // A missing key and an explicit null both come back as JSON null, so a decoder cannot tell them
  // apart.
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

// std::get throws if the variant holds another type, so the type a row names here must be the one
// its own decoder returns.
template <class T>
const T& as(const Call& call) {
  return std::get<T>(call);
}

// Runs selects the pointer that dispatch calls: a main_thread row needs on_main_thread, an async
// row needs on_worker, and the other stays null. Decoders that ignore their reader still run after
// decode_call's checks, so those commands need a JSON object too, for example {}.
const std::array<CommandInfo, 13> kRegistry{{
    {"greet", Runs::main_thread,
     [](const ArgumentReader& r) -> Call { return Greet{r.text("name")}; },
     [](shell::Shell&, const Call& c, shell::Reply reply) {
       reply(CommandResult::success(greet(as<Greet>(c).name)));
     },
     nullptr},
    {"open_workspace", Runs::main_thread,
     [](const ArgumentReader& r) -> Call { return OpenWorkspace{r.text("space")}; },
     [](shell::Shell& shell, const Call& c, shell::Reply reply) {
       open_workspace(shell, as<OpenWorkspace>(c).space, std::move(reply));
     },
     nullptr},
    {"hub_request", Runs::async,
     [](const ArgumentReader& r) -> Call { return HubRequest{r.text("path"), r.any_optional("body")}; },
     nullptr,
     [](const Call& c) { return hub::hub_request(as<HubRequest>(c).path, as<HubRequest>(c).body); }},
    {"get_probe", Runs::async, [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::probe}; },
     nullptr, [](const Call&) { return hub::get_probe(); }},
    {"get_services", Runs::async, [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::services}; },
     nullptr, [](const Call&) { return hub::get_services(); }},
    {"get_action_queue", Runs::async,
     [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::action_queue}; }, nullptr,
     [](const Call&) { return hub::get_action_queue(); }},
    {"get_cash_summary", Runs::async,
     [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::cash_summary}; }, nullptr,
     [](const Call&) { return hub::get_cash_summary(); }},
    {"get_vip_pipeline", Runs::async,
     [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::vip_pipeline}; }, nullptr,
     [](const Call&) { return hub::get_vip_pipeline(); }},
    {"get_funnel", Runs::async, [](const ArgumentReader&) -> Call { return GetDesk{DeskRead::funnel}; },
     nullptr, [](const Call&) { return hub::get_funnel(); }},
    {"reprobe_panel", Runs::async,
     [](const ArgumentReader& r) -> Call { return ReprobePanel{r.text("panelId")}; }, nullptr,
     [](const Call& c) { return hub::reprobe_panel(as<ReprobePanel>(c).panel_id); }},
    {"trigger_go", Runs::async,
     [](const ArgumentReader& r) -> Call {
       const std::uint32_t item = r.u32("itemId");
       return TriggerGo{item, r.boolean("confirm")};
     },
     nullptr,
     [](const Call& c) { return hub::trigger_go(as<TriggerGo>(c).item_id, as<TriggerGo>(c).confirm); }},
    {"studio_health", Runs::async, [](const ArgumentReader&) -> Call { return StudioHealth{}; }, nullptr,
     [](const Call&) { return hub::studio_health(); }},
    {"studio_pairing", Runs::async, [](const ArgumentReader&) -> Call { return StudioPairing{}; }, nullptr,
     [](const Call&) { return hub::studio_pairing(); }},
}};

}  // namespace

std::span<const CommandInfo> command_registry() { return kRegistry; }

const CommandInfo* find_command(std::string_view name) {
  for (const auto& info : kRegistry)
    if (info.name == name) return &info;
  return nullptr;
}

namespace {

// The deepest nesting of arrays and objects in JSON text, read without building anything; stops
// counting once past `limit`. Brackets inside strings are text.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so in "\"[" the inner quote does not end the string and the
      // bracket stays uncounted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // deepest is assigned inside the condition, so a new maximum is compared with limit at once:
      // with limit 64, the 65th open level returns 65.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Decoded decode_call(std::string_view command, std::string_view args_text) {
  const CommandInfo* info = find_command(command);
  if (!info) return shell::unknown_command_error(command);
  // Size is tested first, which bounds the text that the depth scan and the parser read.
  if (args_text.size() > kMaxArgumentBytes) return std::string(kArgumentsTooLarge);
  if (nesting_depth(args_text, kMaxArgumentDepth) > kMaxArgumentDepth) return std::string(kArgumentsTooDeep);
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // test below refuses it along with arrays, numbers and null.
  const json args = json::parse(args_text, nullptr, false);
  if (!args.is_object())
    return "Arguments invalides pour " + std::string(command) + " : un objet JSON est attendu.";
  try {
    return info->decode(ArgumentReader(info->name, args));
  } catch (const ArgumentError& e) {
    return e.text;
  }
}

std::string greet(const std::string& name) { return "Hello, " + name + "!"; }

// Origins are compared as whole strings. A framed document is refused even when its origin
// matches, because top_frame is tested before anything else.
bool sender_allowed(const shell::Sender& sender, std::string_view app_origin,
                    std::string_view member_site_origin) {
  if (!sender.top_frame) return false;
  if (sender.origin == app_origin) return true;
  // A member page that the page script sends back to the desk may still run its inline scripts
  // before it goes: only the pages the script keeps may invoke.
  return sender.origin == member_site_origin && member_page_kept(sender.path);
}

void dispatch(shell::Shell& shell, const shell::Invocation& invocation, shell::Reply reply) {
  if (!sender_allowed(invocation.sender, shell.app_origin(), config::kMemberSiteOrigin)) {
    reply(shell::InvokeResult::failure(kSenderRefused));
    return;
  }
  Decoded decoded = decode_call(invocation.command, invocation.args);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply(shell::InvokeResult::failure(*error));
    return;
  }
  Call call = std::move(std::get<Call>(decoded));
  // Not null here: decode_call yields a Call only after finding this same name.
  const CommandInfo& info = *find_command(invocation.command);
  if (info.runs == Runs::main_thread) {
    info.on_main_thread(shell, call, std::move(reply));
    return;
  }
  // The closure owns the Call and a copy of the row's worker pointer, so it does not depend on
  // dispatch's locals. The clock is read while the closure is built, so time spent waiting for a
  // worker counts from asked.
  shell.spawn(
      [work = info.on_worker, call = std::move(call), asked = std::chrono::steady_clock::now()] {
        const hub::AskedAt limits_from(asked);
        return work(call);
      },
      std::move(reply));
}

}  // namespace qel::host
