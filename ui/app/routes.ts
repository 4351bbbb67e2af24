// The nine routes, in sidebar order (also the order of the terminal's command palette), each with
// the view the router shows for it. The terminal and the member space are chunks of their own,
// loaded when first shown.
import { analyticsView } from "../analytics/view";
import { renderCalculator } from "../calculator/view";
import { journalView } from "../journal/view";
import terminalCss from "../styles/terminal.css?url";
import { accountsView } from "../views/accounts";
import { renderHelp } from "../views/help";
import { settingsView } from "../views/settings";
import type { IconName } from "../shell/helpers";
import { type View, lazyView, staticView } from "../shell/view";
import { renderOverview } from "./overview";

export type RouteId =
  "overview" | "vip" | "terminal" | "calculator" | "journal" | "analytics" | "accounts" | "settings" | "help";

export interface Route {
  id: RouteId;
  label: string;
  description: string;
  icon: IconName;
  group: string;
  view: View;
}

export const routeTable: readonly Route[] = [
  {
    id: "overview",
    label: "Journal local historique",
    description: "Retrouve et exporte les imports conservés sur cet ordinateur.",
    icon: "home",
    group: "MON VAZA",
    view: staticView(renderOverview),
  },
  {
    id: "vip",
    label: "Signaux & analyses",
    description: "Retrouve les publications QEL, tes demandes de copie et le direct dans ton espace membre.",
    icon: "activity",
    group: "MON VAZA",
    view: lazyView({
      load: () => import("../member/index"),
      view: (module) => module.memberView,
      failure: "Espace VIP indisponible",
      placeholder: '<div id="vip-space"></div>',
    }),
  },
  {
    id: "terminal",
    label: "Terminal marché",
    description:
      "Cockpit marché : watchlist, graphique, signaux Vardo et état de tes copies en direct du hub.",
    icon: "bolt",
    group: "TRADING",
    view: lazyView({
      load: () => import("../terminal/index"),
      styleSheets: [terminalCss],
      // The trader space: the terminal's palette offers these routes.
      view: (module) => module.terminalView(routeTable, false),
      failure: "Terminal marché indisponible",
    }),
  },
  {
    id: "calculator",
    label: "Calculateur de lot",
    description: "Dimensionne ta position à partir du stop et des spécifications de ton courtier.",
    icon: "calculator",
    group: "TRADING",
    view: staticView(renderCalculator),
  },
  {
    id: "journal",
    label: "Journal de trading",
    description: "Importe tes exécutions, documente tes décisions et retrouve chaque opération.",
    icon: "journal",
    group: "TRADING",
    view: journalView,
  },
  {
    id: "analytics",
    label: "Mes résultats",
    description: "Analyse les résultats de ton compte sur la période que tu as importée.",
    icon: "chart",
    group: "TRADING",
    view: analyticsView,
  },
  {
    id: "accounts",
    label: "Comptes & imports",
    description: "Organise tes comptes MT4 / MT5 et garde la trace de chaque import.",
    icon: "wallet",
    group: "MON ESPACE",
    view: accountsView,
  },
  {
    id: "settings",
    label: "Sauvegarde & données",
    description: "Garde une copie de ton journal et transfère ton espace entre tes appareils.",
    icon: "settings",
    group: "MON ESPACE",
    view: settingsView,
  },
  {
    id: "help",
    label: "Bien démarrer",
    description: "Les réponses utiles pour utiliser le Vaza au quotidien.",
    icon: "help",
    group: "MON ESPACE",
    view: staticView(renderHelp),
  },
];

/** The route of an id; an id that names no route gives the first route (overview). */
export function routeFor(id: string): Route {
  return routeTable.find((route) => route.id === id) ?? (routeTable[0] as Route);
}
