#include "shell/gtk_navigation.h"

#include "shell/gtk_shell.h"
#include "shell/navigation.h"

namespace qel::shell {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Nothing handles new windows: they open nothing.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Url url = parse_url(uri ? uri : "").value_or(Url{});
  if (entry->gate) {
    if (entry->gate(url)) {
      webkit_policy_decision_use(decision);
    } else {
      entry->refused_uri = uri ? uri : "";
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  // A window without a gate still never goes to a link its view cannot show (a script's click
  // on a mailto: or tel: link): such a load could only fail, and would leave its page for an
  // error page some time later, over whatever the window was showing or loading by then.
  if (view_can_show(url, kAppScheme)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void connect_navigation(WindowEntry& entry) {
  g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
  g_signal_connect(entry.view, "create", G_CALLBACK(on_create), &entry);
}

}  // namespace qel::shell
