// The account's "Heure du serveur" dialog: which clock its reports are written in. Changing it
// rewrites no time: the stored times are read again in the new clock.
import { bindClockField, clockFieldHtml, readClockField } from "../shell/clock-field";
import { errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { setServerClock } from "../store/server-clock";
import { dispatch, getState } from "../store/state";

export function openServerClock(accountId: string): void {
  const account = getState().workspace.accounts.find((a) => a.id === accountId);
  if (!account) return;
  const dialog = openDialog(`
<div class="eyebrow">COMPTE</div>
<h2>Heure du serveur de « ${escapeHtml(account.name)} »</h2>
<p>MetaTrader écrit les heures dans l’horloge du serveur du courtier. Indique-la pour lire tes opérations dans ton heure ; les heures enregistrées ne sont pas modifiées.</p>
<form id="server-clock-form" novalidate>
  ${clockFieldHtml("server-clock", account.serverClock ?? "")}
  <div class="button-row"><button type="submit" class="button primary">Enregistrer</button></div>
</form>`);
  bindClockField(dialog, "server-clock");
  const form = dialog.querySelector<HTMLFormElement>("#server-clock-form");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    void (async () => {
      try {
        await dispatch(setServerClock(accountId, readClockField(dialog, "server-clock")));
      } catch (error) {
        showToast(errorMessage(error), "error");
        return;
      }
      dialog.close();
      showToast("Heure du serveur enregistrée.");
    })();
  });
}
