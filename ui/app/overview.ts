// The overview: where the historical local journal lives, and the way to the member Vaza.
import { errorMessage, linkButtonHtml, showToast } from "../shell/helpers";
import { openSpace } from "../shell/host";

export function renderOverview(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  body.innerHTML = `
<section class="panel">
  <div class="eyebrow">JOURNAL LOCAL HISTORIQUE</div>
  <h2>Retrouve les données conservées sur cet ordinateur.</h2>
  <p>Le Vaza membre réunit maintenant tes trades, ton journal synchronisé et l’Academy. Cet espace conserve tes anciens imports locaux et permet de les exporter.</p>
  <div class="button-row">
    <button type="button" class="button primary" id="unified-vaza">Ouvrir mon Vaza</button>
    ${linkButtonHtml("settings", "Exporter ma sauvegarde")}
    ${linkButtonHtml("journal", "Voir mes anciens imports")}
  </div>
</section>`;
  body.querySelector("#unified-vaza")?.addEventListener("click", () => {
    openSpace("vip").catch((error: unknown) => showToast(errorMessage(error), "error"));
  });
}
