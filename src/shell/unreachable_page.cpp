/*
 * Fills the embedded HTML template of the failure notice. `unreachable_page` walks the template
 * once, copies the text between `{{name}}` markers and puts in each value in the form its place
 * needs: HTML-escaped text for the message and the cause, a script string for the address, a bare
 * true or false for the journal flag. It keeps no state.
 */
#include "shell/unreachable_page.h"

#include <nlohmann/json.hpp>

namespace qel::shell {
namespace {

// Escapes both kinds of quote too, so the result also fits inside an attribute value.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JavaScript string literal that cannot end the script element it sits in.
std::string script_string(std::string_view text) {
  std::string literal = nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace);
  for (std::size_t at; (at = literal.find('<')) != std::string::npos;) literal.replace(at, 1, "\\u003c");
  return literal;
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view load_failure_cause(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::name_not_resolved:
      return "Le site est introuvable : son nom n'a pas pu être résolu, la connexion internet semble coupée.";
    case LoadFailure::refused: return "Le serveur a refusé la connexion.";
    case LoadFailure::timed_out: return "Le serveur n'a pas répondu à temps.";
    case LoadFailure::network_unreachable: return "Le réseau est inaccessible depuis cet ordinateur.";
    case LoadFailure::secure_connection: return "La connexion sécurisée au site n'a pas pu être établie.";
    case LoadFailure::page_stopped: return "La page s'est arrêtée plusieurs fois de suite.";
    case LoadFailure::other: break;
  }
  return "La page n'a pas pu être chargée.";
}

std::string unreachable_page(LoadFailure failure, std::string_view message, std::string_view failing_uri,
                             bool offer_journal) {
  // One pass over the template, so that a value is never searched for placeholders itself.
  const std::string_view page = kUnreachablePageHtml;
  std::string out;
  std::size_t from = 0;
  for (std::size_t open; (open = page.find("{{", from)) != std::string_view::npos;) {
    const std::size_t close = page.find("}}", open);
    // An opening marker without a close ends the loop, and the rest is copied as it stands.
    // Unknown names are likewise left in place with their braces.
    if (close == std::string_view::npos) break;
    out.append(page.substr(from, open - from));
    const std::string_view name = page.substr(open + 2, close - open - 2);
    if (name == "message") out += html_escaped(message);
    else if (name == "cause") out += html_escaped(load_failure_cause(failure));
    else if (name == "target") out += script_string(failing_uri);
    else if (name == "journal") out += offer_journal ? "true" : "false";
    else out.append(page.substr(open, close + 2 - open));
    from = close + 2;
  }
  out.append(page.substr(from));
  return out;
}

}  // namespace qel::shell
