#include "host/commands.h"

#include <array>
#include <limits>

#include "host/config.h"
#include "host/windows.h"
#include "hub/hub.h"

namespace qel::host {
namespace {

using nlohmann::json;

constexpr std::array<CommandInfo, 13> kRegistry{{
    {"greet", Runs::main_thread},
    {"open_workspace", Runs::main_thread},
    {"hub_request", Runs::async},
    {"get_probe", Runs::async},
    {"get_services", Runs::async},
    {"get_action_queue", Runs::async},
    {"get_cash_summary", Runs::async},
    {"get_vip_pipeline", Runs::async},
    {"get_funnel", Runs::async},
    {"reprobe_panel", Runs::async},
    {"trigger_go", Runs::async},
    {"studio_health", Runs::async},
    {"studio_pairing", Runs::async},
}};

struct ArgumentError {
  std::string text;
};

// Reads the arguments object of one command by key; throws ArgumentError on a bad value.
class Reader {
 public:
  Reader(std::string_view command, const json& args) : command_(command), args_(args) {}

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

Call decode_known(std::string_view name, const Reader& r) {
  if (name == "greet") return Greet{r.text("name")};
  if (name == "open_workspace") return OpenWorkspace{r.text("space")};
  if (name == "hub_request") return HubRequest{r.text("path"), r.any_optional("body")};
  if (name == "get_probe") return GetDesk{DeskRead::probe};
  if (name == "get_services") return GetDesk{DeskRead::services};
  if (name == "get_action_queue") return GetDesk{DeskRead::action_queue};
  if (name == "get_cash_summary") return GetDesk{DeskRead::cash_summary};
  if (name == "get_vip_pipeline") return GetDesk{DeskRead::vip_pipeline};
  if (name == "get_funnel") return GetDesk{DeskRead::funnel};
  if (name == "reprobe_panel") return ReprobePanel{r.text("panelId")};
  if (name == "trigger_go") {
    std::uint32_t item = r.u32("itemId");
    return TriggerGo{item, r.boolean("confirm")};
  }
  if (name == "studio_health") return StudioHealth{};
  return StudioPairing{};
}

shell::InvokeResult from_hub(hub::HubResult r) {
  return r.ok ? shell::InvokeResult::success(std::move(r.value))
              : shell::InvokeResult::failure(std::move(r.error));
}

// The work of an async command, run on the worker pool with its own copy of the arguments.
hub::HubResult run_async_call(const Call& call) {
  return std::visit(
      [](const auto& c) -> hub::HubResult {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, HubRequest>) {
          return hub::hub_request(c.path, c.body);
        } else if constexpr (std::is_same_v<T, GetDesk>) {
          switch (c.which) {
            case DeskRead::probe: return hub::get_probe();
            case DeskRead::services: return hub::get_services();
            case DeskRead::action_queue: return hub::get_action_queue();
            case DeskRead::cash_summary: return hub::get_cash_summary();
            case DeskRead::vip_pipeline: return hub::get_vip_pipeline();
            case DeskRead::funnel: return hub::get_funnel();
          }
          return hub::HubResult::failure("commande inconnue");
        } else if constexpr (std::is_same_v<T, ReprobePanel>) {
          return hub::reprobe_panel(c.panel_id);
        } else if constexpr (std::is_same_v<T, TriggerGo>) {
          return hub::trigger_go(c.item_id, c.confirm);
        } else if constexpr (std::is_same_v<T, StudioHealth>) {
          return hub::studio_health();
        } else if constexpr (std::is_same_v<T, StudioPairing>) {
          return hub::studio_pairing();
        } else {
          return hub::HubResult::failure("commande non asynchrone");
        }
      },
      call);
}

}  // namespace

std::span<const CommandInfo> command_registry() { return kRegistry; }

const CommandInfo* find_command(std::string_view name) {
  for (const auto& info : kRegistry)
    if (info.name == name) return &info;
  return nullptr;
}

Decoded decode_call(std::string_view command, const json& args) {
  const CommandInfo* info = find_command(command);
  if (!info) return shell::unknown_command_error(command);
  if (!args.is_object())
    return "Arguments invalides pour " + std::string(command) + " : un objet JSON est attendu.";
  try {
    return decode_known(info->name, Reader(info->name, args));
  } catch (const ArgumentError& e) {
    return e.text;
  }
}

std::string greet(const std::string& name) { return "Hello, " + name + "!"; }

bool sender_allowed(const shell::Sender& sender, std::string_view app_origin,
                    std::string_view member_site_host) {
  if (!sender.top_frame) return false;
  if (sender.origin == app_origin) return true;
  return sender.origin == "https://" + std::string(member_site_host);
}

void dispatch(shell::Shell& shell, const shell::Invocation& invocation, shell::Reply reply) {
  if (!sender_allowed(invocation.sender, shell.app_origin(), config::kMemberSiteHost)) {
    reply(shell::InvokeResult::failure(kSenderRefused));
    return;
  }
  Decoded decoded = decode_call(invocation.command, invocation.args);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply(shell::InvokeResult::failure(*error));
    return;
  }
  Call call = std::move(std::get<Call>(decoded));
  if (auto* g = std::get_if<Greet>(&call)) {
    reply(shell::InvokeResult::success(greet(g->name)));
    return;
  }
  if (auto* o = std::get_if<OpenWorkspace>(&call)) {
    open_workspace(shell, o->space, std::move(reply));
    return;
  }
  shell.spawn([call = std::move(call)] { return from_hub(run_async_call(call)); }, std::move(reply));
}

}  // namespace qel::host
