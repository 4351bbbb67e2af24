/*
 * Turns the relay's text into an invocation, a link request or a rejection text, and decides apart
 * from that whether a link may be opened. Reading goes from cheap to costly: size, envelope,
 * member types, then kind. It checks form only; a well-formed request has no permission until
 * may_open or may_open_link has weighed its sender and target.
 */
#include "shell/page_message.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace qel::shell {
namespace {

using nlohmann::json;

const char* const kOpenableSchemes[] = {"http", "https", "mailto", "tel"};

// The member `name` as text: `fallback` when absent, nothing when of another type.
std::optional<std::string> text_member(const json& object, const char* name, const char* fallback) {
  // The object must really be a JSON object. A null fallback makes the member required, since
  // absence and a wrong type then both give nothing.
  auto it = object.find(name);
  if (it == object.end()) return fallback ? std::optional<std::string>(fallback) : std::nullopt;
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool granted(const Sender& sender, const std::vector<std::string>& opener_origins) {
  return sender.top_frame &&
         std::find(opener_origins.begin(), opener_origins.end(), sender.origin) != opener_origins.end();
}

}  // namespace

PageMessage read_page_message(std::string_view label, std::string_view text) {
  if (text.size() > kMaxPageMessageBytes) return std::string(kPageMessageTooLarge);
  const std::size_t line_end = text.find('\n');
  // Without a line feed line_end is npos, and the whole text is the envelope.
  const std::string_view envelope_text = text.substr(0, line_end);
  // With exceptions off, bad JSON gives a discarded value, which the object check rejects.
  const json envelope = json::parse(envelope_text, nullptr, false);
  if (!envelope.is_object()) return std::string(kInvalidPageMessage);
  const auto kind = text_member(envelope, "kind", nullptr);
  const auto origin = text_member(envelope, "origin", "null");
  const auto path = text_member(envelope, "path", "");
  const auto top = envelope.find("top");
  if (!kind || !origin || !path || (top != envelope.end() && !top->is_boolean()))
    return std::string(kInvalidPageMessage);
  Sender sender;
  sender.window_label = label;
  sender.origin = *origin;
  // An absent "top" counts as a subframe, which can open no links.
  sender.top_frame = top != envelope.end() && top->get<bool>();
  sender.path = *path;

  if (*kind == "open") {
    const auto url = text_member(envelope, "url", nullptr);
    // A link carries nothing after its envelope.
    if (!url || line_end != std::string_view::npos) return std::string(kInvalidPageMessage);
    return OpenRequest{*url, std::move(sender)};
  }
  const auto command = text_member(envelope, "command", nullptr);
  if (*kind != "invoke" || !command) return std::string(kInvalidPageMessage);
  // For an envelope, a line feed and {"a":1}, args is {"a":1} unparsed; a line feed with nothing
  // after it gives empty args, not {}.
  Invocation invocation;
  invocation.command = *command;
  // No arguments mean an empty object.
  invocation.args = line_end == std::string_view::npos ? std::string("{}") : std::string(text.substr(line_end + 1));
  invocation.sender = std::move(sender);
  return invocation;
}

bool may_open_link(const OpenRequest& request, const std::vector<std::string>& opener_origins) {
  auto url = parse_url(request.url);
  const bool scheme_ok = url && std::any_of(std::begin(kOpenableSchemes), std::end(kOpenableSchemes),
                                            [&](const char* s) { return url->scheme == s; });
  return scheme_ok && granted(request.sender, opener_origins);
}

bool may_open(const OpenRequest& request, const std::vector<std::string>& opener_origins,
              const std::set<std::string>& saved_folders) {
  // Folders match by exact text: without its final slash a saved folder's URI falls through to the
  // scheme check, which does not list file.
  if (saved_folders.count(request.url) && granted(request.sender, opener_origins)) return true;
  return may_open_link(request, opener_origins);
}

}  // namespace qel::shell
