// "Bien démarrer": three steps and the frequent questions.
import { escapeHtml, linkButtonHtml } from "../shell/helpers";

export const MT4_HISTORY_HELP_URL =
  "https://www.metatrader4.com/en/trading-platform/help/overview/terminal/terminal_account_history";
export const MT5_REPORT_HELP_URL =
  "https://www.metatrader5.com/en/terminal/help/trading_advanced/history_report";

const STEPS = [
  {
    number: "01",
    heading: "Ajoute ton compte",
    text: "Choisis un nom, un courtier et la devise exacte du rapport.",
    route: "accounts",
    link: "Ajouter un compte",
  },
  {
    number: "02",
    heading: "Importe ton historique",
    text: "Dans MT4 : Historique du compte → clic droit → Enregistrer comme rapport. Dans MT5 : Historique → Rapport → HTML. Choisis d’abord la période souhaitée.",
    route: "journal",
    link: "Importer un rapport",
  },
  {
    number: "03",
    heading: "Prépare, puis fais le bilan",
    text: "Calcule le volume avec les spécifications du courtier et ajoute tes notes après chaque opération.",
    route: "calculator",
    link: "Préparer une position",
  },
] as const;

const QUESTIONS = [
  [
    "Puis-je ajouter les logs de MT4 ou MT5 ?",
    "Les fichiers .log servent au diagnostic technique : ils ne contiennent pas forcément tous les résultats et frais du compte. Utilise un rapport d’historique HTML ou le modèle CSV du journal.",
  ],
  [
    "Le Vaza se connecte-t-il en direct à mon compte ?",
    "Cet espace fonctionne par import de rapports. Il ne passe pas d’ordre, ne lit pas les positions ouvertes en continu et ne synchronise pas automatiquement MetaTrader.",
  ],
  [
    "Pourquoi mon résultat diffère-t-il du solde du compte ?",
    "Le résultat de trading exclut les dépôts et retraits. Vérifie aussi la période exportée, les frais présents dans le rapport, les lignes exclues et les positions encore ouvertes.",
  ],
  [
    "Comment sont traitées les sorties partielles MT5 ?",
    "Chaque transaction de sortie est conservée. Les frais d’entrée sont inclus dans le résultat global, sans être réaffectés aux sorties. Le nombre de clôtures peut donc être supérieur au nombre de positions.",
  ],
  [
    "Que se passe-t-il si j’importe deux fois le même rapport ?",
    "Les identifiants d’opération sont dédoublonnés par compte. Si un ticket possède des valeurs différentes, la version déjà enregistrée et ses notes sont conservées ; le conflit est signalé.",
  ],
  [
    "Les chiffres du Reze DAD sont-ils mes résultats ?",
    "Les résultats des publications QEL décrivent les signaux suivis par le Vaza. Tes exécutions réelles, frais et écarts de prix sont mesurés dans ton propre journal.",
  ],
] as const;

export function renderHelp(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  const steps = STEPS.map(
    (step) => `
  <section class="panel">
    <div class="step-number">${step.number}</div>
    <h2>${escapeHtml(step.heading)}</h2>
    <p>${escapeHtml(step.text)}</p>
    <div class="button-row">${linkButtonHtml(step.route, step.link)}</div>
  </section>`,
  ).join("");
  const questions = QUESTIONS.map(
    ([question, answer]) =>
      `<details><summary>${escapeHtml(question)}</summary><p>${escapeHtml(answer)}</p></details>`,
  ).join("");
  body.innerHTML = `
<div class="guide-steps">${steps}</div>
<section class="panel faq">
  <div class="panel-head"><h2>Questions fréquentes</h2></div>
  ${questions}
</section>
<p class="footnote">Documentation officielle : <a href="${MT4_HISTORY_HELP_URL}" target="_blank" rel="noopener noreferrer">Historique MT4</a> · <a href="${MT5_REPORT_HELP_URL}" target="_blank" rel="noopener noreferrer">Rapport MT5</a></p>`;
}
