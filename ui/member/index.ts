// The member space (route "vip"): signals feed, daily levels, copy tracking and copy requests,
// all read from the local hub. Loaded as its own chunk; its view (memberView) mounts and unmounts it.
import { buttonHtml, errorMessage, showToast } from "../shell/helpers";
import { openSpace } from "../shell/host";
import type { View } from "../shell/view";
import { saveMemberId, showCopies } from "./copies";
import { showFeed } from "./feed";
import { copyPineScript, showLevels } from "./levels";
import { showRequest } from "./request";
import { isRecord, textOf } from "./format";
import { renewToken, stopRefresh, vip } from "./state";

export const VIP_TABS = [
  { key: "feed", label: "Feed Vardo" },
  { key: "niveaux", label: "Niveaux du jour" },
  { key: "copies", label: "Mes copies" },
  { key: "demande", label: "Demander une copie" },
] as const;

let root: HTMLElement | null = null;

function tabContent(): HTMLElement | null {
  const content = root?.querySelector<HTMLElement>("#vip-tab-content");
  return content?.isConnected ? content : null;
}

export function mountVip(container: HTMLElement): void {
  vip.mounted = true;
  root = container;
  const tabs = VIP_TABS.map(
    (tab) =>
      `<button type="button" class="button compact" role="tab" id="vip-tab-${tab.key}" aria-controls="vip-tab-content" aria-selected="false" tabindex="-1" data-vip-tab="${tab.key}">${tab.label}</button>`,
  ).join("");
  container.innerHTML = `<section class="feature-intro">
      <span class="badge gold">ESPACE MEMBRE · NATIF</span>
      <h2>Le marché, avec du contexte.</h2>
      <p>Signaux Vardo, niveaux du jour et suivi de tes demandes de copie, en direct du hub local. Chaque donnée porte sa source ; ce qui n'est pas accessible est dit, pas simulé.</p>
      ${buttonHtml("Ouvrir le site VIP", "vip-open-site", false, "arrow")}
    </section>
    <div id="vip-tabs" class="button-row" style="margin-bottom:22px" role="tablist" aria-label="Sections VIP">${tabs}</div>
    <div id="vip-tab-content" role="tabpanel" tabindex="0"></div>`;

  container.querySelector("#vip-open-site")?.addEventListener("click", () => {
    openSpace("vip").catch((error: unknown) => showToast(errorMessage(error), "error"));
  });
  container.querySelector("#vip-tabs")?.addEventListener("click", (event) => {
    const button =
      event.target instanceof Element ? event.target.closest<HTMLElement>("[data-vip-tab]") : null;
    if (button?.dataset.vipTab) showVipTab(button.dataset.vipTab);
  });
  container
    .querySelector("#vip-tabs")
    ?.addEventListener("keydown", (event) => onTabKey(event as KeyboardEvent));
  container.querySelector("#vip-tab-content")?.addEventListener("click", onContentClick);
  showVipTab(vip.currentTab);
}

export function destroyVip(): void {
  vip.mounted = false;
  vip.token++;
  stopRefresh();
}

/** The member space as the route table's view, mounted into the container it is given. */
export const memberView: View = { mount: mountVip, unmount: destroyVip };

export function showVipTab(tab: string): void {
  vip.currentTab = tab;
  stopRefresh();
  if (!vip.mounted || !root) return;
  const token = renewToken();
  for (const button of root.querySelectorAll<HTMLElement>("[data-vip-tab]")) {
    const selected = button.dataset.vipTab === tab;
    button.classList.toggle("primary", selected);
    button.setAttribute("aria-selected", String(selected));
    // One tab stop for the list: the selected tab; the arrows move between tabs.
    button.tabIndex = selected ? 0 : -1;
  }
  const content = tabContent();
  if (!content) return;
  content.setAttribute("aria-labelledby", `vip-tab-${tab}`);
  if (tab === "feed") showFeed(content, token);
  else if (tab === "niveaux") showLevels(content, token);
  else if (tab === "copies") showCopies(content, token);
  else showRequest(content);
}

/** Arrows, Home and End move to another tab and show it (tabs that follow the focus). */
function onTabKey(event: KeyboardEvent): void {
  const keys = VIP_TABS.map((tab) => tab.key as string);
  const at = keys.indexOf(vip.currentTab);
  const next: Record<string, number> = {
    ArrowRight: (at + 1) % keys.length,
    ArrowLeft: (at - 1 + keys.length) % keys.length,
    Home: 0,
    End: keys.length - 1,
  };
  const index = next[event.key];
  if (index === undefined) return;
  event.preventDefault();
  const key = keys[index] as string;
  showVipTab(key);
  root?.querySelector<HTMLElement>(`#vip-tab-${key}`)?.focus();
}

/** "Copier" on a signal: pre-fills the request form with its symbol and side. */
function copySignal(index: number): void {
  const signal = vip.lastSignals[index];
  if (!isRecord(signal)) return;
  const symbol = textOf(signal.symbol);
  const side = textOf(signal.side);
  // Any side other than "buy" is shown as a sale in the feed, so it pre-fills "Vente".
  vip.form = { ...vip.form, symbole: symbol === "?" ? "" : symbol, sens: side === "buy" ? "buy" : "sell" };
  showVipTab("demande");
  showToast(`Formulaire pré-rempli : ${symbol} ${side === "buy" ? "achat" : "vente"}.`, "info");
}

function onContentClick(event: Event): void {
  const target = event.target instanceof Element ? event.target : null;
  const content = tabContent();
  if (!target || !content) return;
  const copy = target.closest<HTMLElement>("[data-vip-copy]");
  if (copy) {
    copySignal(Number(copy.dataset.vipCopy));
    return;
  }
  const button = target.closest("button");
  switch (button?.id) {
    case "vip-feed-retry":
      showFeed(content, renewToken());
      break;
    case "vip-niveaux-retry":
      showLevels(content, renewToken());
      break;
    case "vip-copy-pine":
      void copyPineScript();
      break;
    case "vip-member-save":
      saveMemberId(content, renewToken());
      break;
  }
}
