// The nine routes, in sidebar order (also the order of the terminal's command palette).
import type { IconName } from "../shell/helpers";

export type RouteId =
  | "overview"
  | "vip"
  | "terminal"
  | "calculator"
  | "journal"
  | "analytics"
  | "accounts"
  | "settings"
  | "help";

export interface Route {
  id: RouteId;
  label: string;
  description: string;
  icon: IconName;
  group: string;
}

export const routeTable: readonly Route[] = [
  {
    id: "overview",
    label: "Journal local historique",
    description: "Retrouve et exporte les imports conservés sur cet ordinateur.",
    icon: "home",
    group: "MON VAZA",
  },
  {
    id: "vip",
    label: "Signaux & analyses",
    description:
      "Retrouve les publications QEL, tes demandes de copie et le direct dans ton espace membre.",
    icon: "activity",
    group: "MON VAZA",
  },
  {
    id: "terminal",
    label: "Terminal marché",
    description:
      "Cockpit marché : watchlist, graphique, signaux Vardo et état de tes copies en direct du hub.",
    icon: "bolt",
    group: "TRADING",
  },
  {
    id: "calculator",
    label: "Calculateur de lot",
    description: "Dimensionne ta position à partir du stop et des spécifications de ton courtier.",
    icon: "calculator",
    group: "TRADING",
  },
  {
    id: "journal",
    label: "Journal de trading",
    description: "Importe tes exécutions, documente tes décisions et retrouve chaque opération.",
    icon: "journal",
    group: "TRADING",
  },
  {
    id: "analytics",
    label: "Mes résultats",
    description: "Analyse les résultats de ton compte sur la période que tu as importée.",
    icon: "chart",
    group: "TRADING",
  },
  {
    id: "accounts",
    label: "Comptes & imports",
    description: "Organise tes comptes MT4 / MT5 et garde la trace de chaque import.",
    icon: "wallet",
    group: "MON ESPACE",
  },
  {
    id: "settings",
    label: "Sauvegarde & données",
    description: "Garde une copie de ton journal et transfère ton espace entre tes appareils.",
    icon: "settings",
    group: "MON ESPACE",
  },
  {
    id: "help",
    label: "Bien démarrer",
    description: "Les réponses utiles pour utiliser le Vaza au quotidien.",
    icon: "help",
    group: "MON ESPACE",
  },
];

/** The route of an id; an id that names no route gives the first route (overview). */
export function routeFor(id: string): Route {
  return routeTable.find((route) => route.id === id) ?? (routeTable[0] as Route);
}
