// The "Heure du serveur" field of the account and import dialogs: the usual server clocks in a
// list, "Autre fuseau horaire…" with a zone name typed beside it, and "Inconnue" (the times are
// then read as the report writes them).
import { escapeHtml } from "./helpers";
import { MSG_CLOCK_INVALID, NEW_YORK_SERVER, isServerClock } from "../store/server-clock";

/** The usual server clocks, in the order the lists offer them; any other is a zone name. */
export const SERVER_CLOCKS: ReadonlyArray<readonly [string, string]> = [
  [NEW_YORK_SERVER, "GMT+2 / GMT+3 (heure d’été de New York)"],
  ["Etc/GMT-3", "GMT+3 toute l’année"],
  ["UTC", "GMT (UTC)"],
  ["Europe/Paris", "Heure de Paris"],
];

export const UNKNOWN_SERVER_CLOCK = "Inconnue (heure du rapport)";
const OTHER = "other";

/** The name of a server clock: its label in the list, else the zone name. */
export function serverClockLabel(clock: string): string {
  if (clock === "") return UNKNOWN_SERVER_CLOCK;
  const listed = SERVER_CLOCKS.find(([id]) => id === clock)?.[1];
  if (listed !== undefined) return listed;
  return isServerClock(clock) ? clock : `Inconnue (fuseau « ${clock} » inconnu de ce système)`;
}

/** The field's markup, `current` chosen ("" for unknown); `id` prefixes its controls' ids. */
export function clockFieldHtml(id: string, current: string, label = "Heure du serveur"): string {
  const listed = current === "" || SERVER_CLOCKS.some(([clock]) => clock === current);
  const option = (value: string, text: string, chosen: boolean) =>
    `<option value="${escapeHtml(value)}"${chosen ? " selected" : ""}>${escapeHtml(text)}</option>`;
  const options =
    option("", UNKNOWN_SERVER_CLOCK, current === "") +
    SERVER_CLOCKS.map(([clock, text]) => option(clock, text, clock === current)).join("") +
    option(OTHER, "Autre fuseau horaire…", !listed);
  return `<label class="field"><span>${escapeHtml(label)}</span>
  <select id="${id}-choice" aria-label="${escapeHtml(label)}">${options}</select></label>
<label class="field"${listed ? " hidden" : ""} id="${id}-other"><span>Fuseau horaire (nom IANA)</span>
  <input id="${id}-zone" maxlength="64" autocomplete="off" spellcheck="false" placeholder="Ex. Europe/London" value="${escapeHtml(listed ? "" : current)}" /></label>`;
}

/** Shows the zone input while "Autre fuseau horaire…" is chosen. */
export function bindClockField(root: ParentNode, id: string): void {
  const choice = root.querySelector<HTMLSelectElement>(`#${id}-choice`);
  const other = root.querySelector<HTMLElement>(`#${id}-other`);
  choice?.addEventListener("change", () => {
    if (other) other.hidden = choice.value !== OTHER;
    if (choice.value === OTHER) root.querySelector<HTMLInputElement>(`#${id}-zone`)?.focus();
  });
}

/** The clock chosen in the field ("" for unknown); throws with the message to show for a zone
 * name the platform does not know. */
export function readClockField(root: ParentNode, id: string): string {
  const choice = root.querySelector<HTMLSelectElement>(`#${id}-choice`)?.value ?? "";
  if (choice !== OTHER) return choice;
  const zone = root.querySelector<HTMLInputElement>(`#${id}-zone`)?.value.trim() ?? "";
  if (!isServerClock(zone)) throw new Error(MSG_CLOCK_INVALID);
  return zone;
}
