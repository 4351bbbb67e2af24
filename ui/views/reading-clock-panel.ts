// The "Heure de lecture" panel of "Sauvegarde & données": the clock the trader reads times in,
// this desktop's own zone unless he names another. Kept on this device; no data is rewritten.
import { errorMessage, escapeHtml, showToast } from "../shell/helpers";
import { desktopZone, setReadingClock } from "../store/reading-clock";
import { MSG_CLOCK_INVALID, isTimeZone } from "../store/server-clock";
import { dispatch, getState } from "../store/state";

const ZONES: ReadonlyArray<readonly [string, string]> = [
  ["Europe/Paris", "Heure de Paris"],
  ["Europe/London", "Heure de Londres"],
  ["America/New_York", "Heure de New York"],
  ["UTC", "GMT (UTC)"],
];
const OTHER = "other";

export function readingClockPanelHtml(): string {
  const chosen = getState().view.readingClock;
  const listed = chosen === "" || ZONES.some(([zone]) => zone === chosen);
  const option = (value: string, text: string, selected: boolean) =>
    `<option value="${escapeHtml(value)}"${selected ? " selected" : ""}>${escapeHtml(text)}</option>`;
  const options =
    option("", `Heure de ce bureau (${desktopZone()})`, chosen === "") +
    ZONES.map(([zone, text]) => option(zone, text, zone === chosen)).join("") +
    option(OTHER, "Autre fuseau horaire…", !listed);
  return `<section class="panel" id="reading-clock-panel">
  <div class="panel-head"><h2>Heure de lecture</h2></div>
  <p>Le journal, le calendrier et les résultats montrent les heures dans cette horloge, pour les comptes dont l’heure du serveur est connue. Les heures enregistrées restent celles du rapport.</p>
  <form id="reading-clock-form" class="form-grid" novalidate>
    <label class="field"><span>Heure de lecture</span><select id="reading-clock-choice">${options}</select></label>
    <label class="field" id="reading-clock-other"${listed ? " hidden" : ""}><span>Fuseau horaire (nom IANA)</span>
      <input id="reading-clock-zone" maxlength="64" autocomplete="off" spellcheck="false" placeholder="Ex. Asia/Dubai" value="${escapeHtml(listed ? "" : chosen)}" /></label>
  </form>
</section>`;
}

export function bindReadingClockPanel(root: ParentNode): void {
  const choice = root.querySelector<HTMLSelectElement>("#reading-clock-choice");
  const other = root.querySelector<HTMLElement>("#reading-clock-other");
  const zone = root.querySelector<HTMLInputElement>("#reading-clock-zone");
  const store = (value: string) => {
    void dispatch(setReadingClock(value)).then(
      () => showToast("Heure de lecture enregistrée."),
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  };
  choice?.addEventListener("change", () => {
    if (other) other.hidden = choice.value !== OTHER;
    if (choice.value === OTHER) zone?.focus();
    else store(choice.value);
  });
  const typed = () => {
    const value = zone?.value.trim() ?? "";
    if (value === "") return;
    if (!isTimeZone(value)) showToast(MSG_CLOCK_INVALID, "error");
    else store(value);
  };
  zone?.addEventListener("change", typed);
  root.querySelector("#reading-clock-form")?.addEventListener("submit", (event) => {
    event.preventDefault();
    typed();
  });
}
