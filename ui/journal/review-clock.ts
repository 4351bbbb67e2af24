// The import review's "Heure du serveur": the account's clock, or the one the report tells, or a
// question when neither is known; the import is stored in the clock chosen there.
import { bindClockField, clockFieldHtml, readClockField, serverClockLabel } from "../shell/clock-field";
import { escapeHtml } from "../shell/helpers";
import { importInClock } from "../store/server-clock";
import type { Edit } from "../store/state";
import type { Account } from "../store/workspace";

const FIELD = "import-clock";

export function msgOtherClock(accountName: string, known: string, chosen: string): string {
  return `Le compte « ${accountName} » contient déjà des opérations à l’heure du serveur « ${serverClockLabel(known)} » : un rapport à l’heure « ${serverClockLabel(chosen)} » ne peut pas s’y ajouter. Importe-le dans un autre compte, ou corrige l’heure du serveur du compte dans « Comptes & imports ».`;
}

/** The field, chosen as the account says, else as the report tells (`hint`), with a line on why. */
export function reviewClockHtml(account: Account | undefined, hint: string | null): string {
  const known = account?.serverClock ?? "";
  let line: string;
  if (known !== "" && hint !== null && hint !== known)
    line = `<div class="notice warning">${escapeHtml(
      `Ce rapport semble écrit à l’heure « ${serverClockLabel(hint)} », le compte est réglé sur « ${serverClockLabel(known)} ».`,
    )}</div>`;
  else if (known !== "") line = "";
  else if (hint !== null)
    line = `<p class="muted">${escapeHtml(`Proposée d’après le rapport : ${serverClockLabel(hint)}.`)}</p>`;
  else
    line =
      '<p class="muted">Le rapport ne dit pas dans quelle horloge il écrit ses heures : choisis l’heure du serveur de ton courtier pour les lire dans la tienne, ou laisse « Inconnue ».</p>';
  return `<div class="import-clock">${clockFieldHtml(FIELD, known !== "" ? known : (hint ?? ""))}${line}</div>`;
}

export function bindReviewClock(dialog: HTMLElement): void {
  bindClockField(dialog, FIELD);
}

/** The import with the clock chosen in the review; throws with the message to show for a zone
 * name the platform does not know. */
export function importWithReviewClock(dialog: HTMLElement, importing: Edit, account: Account): Edit {
  const clock = readClockField(dialog, FIELD);
  return importInClock(importing, account.id, clock, (known) => msgOtherClock(account.name, known, clock));
}
