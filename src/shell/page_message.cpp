/*
 * Turns a relay's JSON text into a typed request and decides whether a link may open.
 * read_page_message checks the message's shape and records the sender; it does not judge
 * permission, so an OpenRequest still has to pass may_open_link before its URL is opened.
 */
#include "shell/page_message.h"

#include <algorithm>
#include <iterator>

namespace qel::shell {
namespace {

using nlohmann::json;

const char* const kOpenableSchemes[] = {"http", "https", "mailto", "tel"};

}  // namespace

PageMessage read_page_message(std::string_view label, std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which the is_object() test
  // rejects.
  json message = json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string())
    return std::string(kInvalidPageMessage);
  Sender sender;
  sender.window_label = label;
  sender.origin = message.value("origin", std::string("null"));
  // A message without "top" counts as coming from a subframe, which may_open_link refuses.
  sender.top_frame = message.value("top", false);
  sender.path = message.value("path", std::string());
  const std::string kind = message["kind"];

  if (kind == "open") return OpenRequest{message.value("url", std::string()), std::move(sender)};
  if (kind != "invoke" || !message.contains("command") || !message["command"].is_string())
    return std::string(kInvalidPageMessage);
  Invocation invocation;
  invocation.command = message["command"];
  // The relay passes the arguments on as the page's JSON text; no arguments mean an empty object.
  auto args = message.find("args");
  if (args == message.end() || args->is_null()) invocation.args = "{}";
  else if (args->is_string()) invocation.args = std::move(args->get_ref<std::string&>());
  else return std::string(kInvalidPageMessage);
  invocation.sender = std::move(sender);
  return invocation;
}

bool may_open_link(const OpenRequest& request, const std::vector<std::string>& opener_origins) {
  auto url = parse_url(request.url);
  const bool scheme_ok = url && std::any_of(std::begin(kOpenableSchemes), std::end(kOpenableSchemes),
                                            [&](const char* s) { return url->scheme == s; });
  const bool granted = request.sender.top_frame &&
                       std::find(opener_origins.begin(), opener_origins.end(), request.sender.origin) !=
                           opener_origins.end();
  return scheme_ok && granted;
}

}  // namespace qel::shell
