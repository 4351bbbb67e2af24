// Failures whose text comes from the network stack or a JSON parser (English, technical) are
// shown as a French sentence for the trader, then that text in smaller type for whoever
// diagnoses it. French texts of our own are shown as they are.
import { errorMessage, escapeHtml, showToast } from "./helpers";

export interface ExplainedFailure {
  /** The sentence for the trader, French. */
  sentence: string;
  /** The technical text, or "" when the message already speaks to the trader. */
  detail: string;
}

export const MSG_HUB_UNREACHABLE = "Le hub local ne répond pas : vérifie qu’il tourne sur cette machine.";
export const MSG_HUB_TIMEOUT = "Le hub local n’a pas répondu à temps.";
export const MSG_NETWORK = "La connexion a échoué.";
export const MSG_JSON = "La réponse reçue n’est pas lisible (JSON invalide ou incomplet).";
export const MSG_BACKUP_JSON =
  "Ce fichier n’est pas une sauvegarde lisible : son contenu JSON est incomplet ou abîmé.";
export const MSG_CLIENT = "La connexion au hub n’a pas pu être préparée.";
export const MSG_READ = "La réponse du hub n’a pas pu être lue jusqu’au bout.";

const RULES: readonly [RegExp, string][] = [
  [/timed? ?out|Timeout was reached/i, MSG_HUB_TIMEOUT],
  [
    /^hub injoignable \(.*\) : |Failed to connect|Couldn't connect|Connection refused|Could not connect/i,
    MSG_HUB_UNREACHABLE,
  ],
  [
    /Could not resolve|Error resolving|Name or service not known|Failed to fetch|NetworkError|Load failed|network/i,
    MSG_NETWORK,
  ],
  [
    /^json\b|JSON Parse error|Unexpected (token|end|EOF|character)|is not valid JSON|SyntaxError|JSON\.parse/i,
    MSG_JSON,
  ],
  [/^client: /, MSG_CLIENT],
  [/^lecture \(/, MSG_READ],
];

/** The sentence and the technical text of a failure; `json` replaces the sentence for JSON errors. */
export function explainFailure(error: unknown, json = MSG_JSON): ExplainedFailure {
  const message = errorMessage(error).trim();
  for (const [pattern, sentence] of RULES) {
    if (pattern.test(message)) return { sentence: sentence === MSG_JSON ? json : sentence, detail: message };
  }
  return { sentence: message, detail: "" };
}

/** Markup of a failure: the sentence, then the technical text small (both escaped). */
export function failureHtml(error: unknown, json?: string): string {
  const { sentence, detail } = explainFailure(error, json);
  return (
    escapeHtml(sentence) + (detail ? ` <small class="failure-detail">${escapeHtml(detail)}</small>` : "")
  );
}

/** An error toast that puts the sentence first and the technical text after it, smaller. */
export function showFailureToast(error: unknown, json?: string): void {
  const area = document.getElementById("toasts");
  if (!area) return;
  const { sentence, detail } = explainFailure(error, json);
  // Drawn by the shared toast, then given its small line.
  const before = area.lastElementChild;
  showToast(sentence, "error");
  const toast = area.lastElementChild;
  if (detail && toast && toast !== before) {
    const small = document.createElement("small");
    small.className = "failure-detail";
    small.textContent = detail;
    toast.append(" ", small);
  }
}
