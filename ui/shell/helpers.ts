// Rendering helpers shared by every view and by the lazily loaded modules.
import { accountCurrency } from "../store/select";
import { MASKED, isPrivacyOn } from "./privacy";

const HTML_ESCAPES: Record<string, string> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

/** Text for markup: null or undefined gives "", anything else is stringified and escaped. */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c] ?? c);
}

/** The message of a failure, whatever was thrown (host commands reject with plain text). */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null && "message" in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}

export const MISSING = "—";

/** A text for searching: lower case, accents and other marks dropped ("Résultats" → "resultats"). */
export function foldText(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

/**
 * The noun that agrees with a count in French: the singular below 2 ("0 opération", "1 compte",
 * "0,5 lot"), the plural from 2 on and for an unknown count.
 */
export function nounFor(count: unknown, singular: string, plural: string): string {
  return typeof count === "number" && Number.isFinite(count) && Math.abs(count) < 2 ? singular : plural;
}

/** A whole count, grouped as French, with its noun agreeing ("1 compte", "2 comptes"). */
export function countLabel(count: number, singular: string, plural: string): string {
  return `${formatNumber(count, 0)} ${nounFor(count, singular, plural)}`;
}

const numberFormats = new Map<number, Intl.NumberFormat>();

/** French (France) number with exactly `digits` fraction digits; "—" for anything not finite. */
export function formatNumber(value: unknown, digits = 2): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return MISSING;
  const d = Math.max(0, Math.min(20, Math.trunc(digits)));
  let format = numberFormats.get(d);
  if (!format) {
    format = new Intl.NumberFormat("fr-FR", {
      minimumFractionDigits: d,
      maximumFractionDigits: d,
      signDisplay: "negative",
    });
    numberFormats.set(d, format);
  }
  return format.format(value);
}

const moneyFormats = new Map<string, Intl.NumberFormat>();

function moneyFormat(currency: string): Intl.NumberFormat {
  let format = moneyFormats.get(currency);
  if (!format) {
    const standard = new Intl.NumberFormat("fr-FR", { style: "currency", currency });
    const minimum = Math.min(standard.resolvedOptions().minimumFractionDigits ?? 2, 2);
    format = new Intl.NumberFormat("fr-FR", {
      style: "currency",
      currency,
      minimumFractionDigits: minimum,
      maximumFractionDigits: 2,
      signDisplay: "negative",
    });
    moneyFormats.set(currency, format);
  }
  return format;
}

/**
 * French (France) amount in an ISO 4217 currency, at most two decimals; "—" when not finite, and
 * "•••" while "Mode discret" is on (every amount on screen is written here).
 */
export function formatMoney(value: unknown, currency = "EUR"): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return MISSING;
  if (isPrivacyOn()) return MASKED;
  try {
    return moneyFormat(currency).format(value);
  } catch {
    // Not a currency code the platform knows: plain number followed by the code.
    return `${formatNumber(value, 2)} ${currency}`;
  }
}

/** An amount in the currency of the selected account (USD when none is selected). */
export function formatAccountMoney(value: unknown): string {
  return formatMoney(value, accountCurrency());
}

/**
 * An operation's result: its amount, or while "Mode discret" is on its multiple of the planned risk
 * ("1,50 R") where one was entered.
 */
export function formatResult(value: unknown, risk: number | null | undefined): string {
  if (
    isPrivacyOn() &&
    typeof value === "number" &&
    Number.isFinite(value) &&
    typeof risk === "number" &&
    risk > 0
  )
    return `${formatNumber(value / risk, 2)} R`;
  return formatAccountMoney(value);
}

export const ICONS = {
  home: "M3 10 12 3 21 10v10H3z M9 20v-7h6v7",
  chart: "M4 4v16h17 M7 15l4-5 4 3 5-7",
  calculator: "M6 3h12v18H6z M9 7h6 M9 11h1 M14 11h1 M9 15h1 M14 15h1 M9 18h1 M14 18h1",
  journal: "M5 3h13v18H5z M8 7h7 M8 11h7 M8 15h4 M3 7h4 M3 15h4",
  wallet: "M3 6h17v14H3z M3 6V4h14v2 M16 11h6v5h-6z",
  users:
    "M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8 M2 21v-3a7 7 0 0 1 14 0v3 M17 4a4 4 0 0 1 0 7 M19 15a6 6 0 0 1 3 6",
  chat: "M3 4h18v13H9l-6 4z M7 8h10 M7 12h6",
  copy: "M8 8h12v13H8z M16 8V3H3v13h5",
  settings:
    "M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8 M12 2v3 M12 19v3 M2 12h3 M19 12h3 M5 5l2 2 M17 17l2 2 M5 19l2-2 M17 7l2-2",
  live: "M3 5h13v14H3z M16 9l5-3v12l-5-3",
  bolt: "m13 2-9 12h7l-1 8 10-13h-7z",
  activity: "M2 12h4l3-8 5 16 3-8h5",
  arrow: "M5 12h14 M13 6l6 6-6 6",
  download: "M12 3v12 M7 10l5 5 5-5 M4 16v5h16v-5",
  upload: "M12 16V4 M7 9l5-5 5 5 M4 16v5h16v-5",
  help: "M9 8a3 3 0 1 1 5 2c-2 1-2 2-2 3 M12 17h.01 M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20",
  refresh: "M20 7a8 8 0 0 0-14-2L3 8 M3 3v5h5 M4 17a8 8 0 0 0 14 2l3-3 M21 21v-5h-5",
  search: "M10 3a7 7 0 1 0 0 14 7 7 0 0 0 0-14 M15 15l6 6",
  check: "m5 12 4 4L19 6",
  close: "m6 6 12 12 M6 18 18 6",
  eye: "M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6",
} as const;

export type IconName = keyof typeof ICONS;

/** Inline stroke icon, hidden from assistive technology; unknown names draw `chart`. */
export function iconSvg(name: string): string {
  const path = Object.hasOwn(ICONS, name) ? ICONS[name as IconName] : ICONS.chart;
  return (
    '<svg viewBox="0 0 24 24" width="19" height="19" fill="none" stroke="currentColor" ' +
    'stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" ' +
    `focusable="false"><path d="${path}"/></svg>`
  );
}

export function buttonHtml(label: string, id: string, primary = false, icon?: string): string {
  const cls = primary ? "button primary" : "button";
  const iconMarkup = icon ? iconSvg(icon) : "";
  return `<button type="button" class="${cls}" id="${escapeHtml(id)}">${iconMarkup}${escapeHtml(label)}</button>`;
}

export function linkButtonHtml(route: string, label: string, primary = false): string {
  const cls = primary ? "button primary" : "button";
  return `<a class="${cls}" href="#${escapeHtml(route)}">${escapeHtml(label)} ${iconSvg("arrow")}</a>`;
}

export function metricHtml(label: unknown, value: unknown, caption: unknown = "", cls = ""): string {
  const valueClass = cls ? ` class="${escapeHtml(cls)}"` : "";
  return (
    `<div class="metric"><span class="small-label">${escapeHtml(label)}</span>` +
    `<strong${valueClass}>${escapeHtml(value)}</strong><small>${escapeHtml(caption)}</small></div>`
  );
}

export function emptyStateHtml(title: string, text: string, extra = ""): string {
  return (
    `<div class="empty-state">${iconSvg("chart")}<h3>${escapeHtml(title)}</h3>` +
    `<p>${escapeHtml(text)}</p>${extra}</div>`
  );
}

export function setPageActions(markup: string): void {
  const actions = document.getElementById("page-actions");
  if (actions) actions.innerHTML = markup;
}

export type ToastKind = "success" | "error" | "info";
export const TOAST_LIFETIME_MS = 6500;

/** Shows a short message as plain text; it goes away by itself after 6.5 s. */
export function showToast(text: string, kind: ToastKind = "success"): void {
  const area = document.getElementById("toasts");
  if (!area) return;
  const toast = document.createElement("div");
  toast.className = `toast ${kind}`;
  toast.textContent = text;
  area.append(toast);
  raiseToasts(area);
  setTimeout(() => toast.remove(), TOAST_LIFETIME_MS);
}

/**
 * A modal dialog sits in the top layer, above any z-index. The toast area is a manual popover,
 * shown again after the dialog so that a failure reported while a dialog is open stays visible.
 */
function raiseToasts(area: HTMLElement): void {
  if (typeof area.showPopover !== "function") return;
  try {
    const open = area.matches(":popover-open");
    if (open && !document.querySelector("dialog[open]")) return;
    if (open) area.hidePopover();
    area.showPopover();
  } catch {
    // Popovers unsupported or the element is not a popover: the fixed area still shows.
  }
}

const wiredDialogs = new WeakSet<HTMLDialogElement>();

/** Closes the dialog on a click on its backdrop (outside its box), never on its content. */
function wireDialog(dialog: HTMLDialogElement): void {
  if (wiredDialogs.has(dialog)) return;
  wiredDialogs.add(dialog);
  // A closed dialog's content would stay in the page until the next opening, and with it what its
  // listeners hold (a report's trades, an operation's images). Callers read their fields before
  // closing; "close" is dispatched after that, once whatever closed it has run.
  dialog.addEventListener("close", () => {
    if (dialog.open) return;
    dialog.replaceChildren();
    dialog.removeAttribute("aria-labelledby");
  });
  dialog.addEventListener("click", (event) => {
    if (event.target !== dialog) return;
    const box = dialog.getBoundingClientRect();
    const inside =
      event.clientX >= box.left &&
      event.clientX <= box.right &&
      event.clientY >= box.top &&
      event.clientY <= box.bottom;
    if (!inside) dialog.close();
  });
}

/** Fills the single dialog with a close button and the markup, and shows it modally. */
export function openDialog(markup: string): HTMLDialogElement {
  const dialog = document.getElementById("dialog") as HTMLDialogElement | null;
  if (!dialog) throw new Error("Fenêtre de dialogue absente.");
  wireDialog(dialog);
  dialog.innerHTML =
    `<button type="button" class="dialog-close icon-button" aria-label="Fermer">${iconSvg("close")}</button>` +
    markup;
  dialog.querySelector(".dialog-close")?.addEventListener("click", () => dialog.close());
  const heading = dialog.querySelector("h1, h2, h3");
  if (heading) {
    heading.id ||= "dialog-title";
    dialog.setAttribute("aria-labelledby", heading.id);
  } else {
    dialog.removeAttribute("aria-labelledby");
  }
  if (!dialog.open) dialog.showModal();
  return dialog;
}

/** Offers a text as a file download; the temporary object address is released 1 s later. */
/** The detail of the host's "qel:file-saved" event: the file saved and the folder it went to. */
export interface SavedFile {
  name: string;
  folder: string;
  folderUrl: string;
}

/**
 * A toast naming the place where the host saved a file, with "Afficher dans le dossier", a link
 * that the host opens in the file manager. Inside the host, files are saved through its
 * "Enregistrer sous" dialog; a cancelled dialog sends nothing, so nothing is shown.
 */
export function showSavedToast(saved: SavedFile): void {
  const area = document.getElementById("toasts");
  if (!area) return;
  const toast = document.createElement("div");
  toast.className = "toast success saved-file";
  const link = document.createElement("a");
  link.className = "toast-action";
  link.href = saved.folderUrl;
  link.target = "_blank";
  link.rel = "noopener";
  link.textContent = "Afficher dans le dossier";
  toast.append(`« ${saved.name} » enregistré dans ${saved.folder}.`, " ", link);
  area.append(toast);
  raiseToasts(area);
  setTimeout(() => toast.remove(), TOAST_LIFETIME_MS);
}

/** The detail of the host's "qel:file-save-failed" event: the file, why in French, the system's words. */
export interface FailedSave {
  name: string;
  reason: string;
  detail: string;
}

/** An error toast for a file the host could not write, the system's own text after it, smaller. */
export function showSaveFailedToast(failed: FailedSave): void {
  const area = document.getElementById("toasts");
  if (!area) return;
  const toast = document.createElement("div");
  toast.className = "toast error save-failed";
  toast.setAttribute("role", "alert");
  const file = failed.name ? `« ${failed.name} »` : "Le fichier";
  toast.append(`${file} n'a pas pu être enregistré : ${failed.reason}.`);
  if (failed.detail) {
    const detail = document.createElement("small");
    detail.className = "toast-detail";
    detail.textContent = failed.detail;
    toast.append(" ", detail);
  }
  area.append(toast);
  raiseToasts(area);
  setTimeout(() => toast.remove(), TOAST_LIFETIME_MS);
}

/** Shown when the host reloaded the page after its web process stopped; the journal is stored. */
export const MSG_PAGE_RESTORED =
  "La page s'est arrêtée de façon inattendue et a été rechargée. Ton journal enregistré est intact.";
export const MSG_PAGE_RESTORED_MEMORY =
  "La page manquait de mémoire et a été rechargée. Ton journal enregistré est intact.";

/** Listens for the host's word that this page was reloaded after its web process stopped. */
export function hearPageRestored(): void {
  window.addEventListener("qel:page-restored", (event) => {
    const reason = ((event as CustomEvent<unknown>).detail as { reason?: unknown } | null)?.reason;
    showToast(reason === "memory" ? MSG_PAGE_RESTORED_MEMORY : MSG_PAGE_RESTORED, "info");
  });
}

let savedFilesHeard = false;

function hearSavedFiles(): void {
  if (savedFilesHeard) return;
  savedFilesHeard = true;
  window.addEventListener("qel:file-saved", (event) => {
    const detail = (event as CustomEvent<unknown>).detail as Partial<SavedFile> | null;
    if (
      typeof detail?.name !== "string" ||
      typeof detail.folder !== "string" ||
      typeof detail.folderUrl !== "string"
    )
      return;
    showSavedToast({ name: detail.name, folder: detail.folder, folderUrl: detail.folderUrl });
  });
  window.addEventListener("qel:file-save-failed", (event) => {
    const detail = (event as CustomEvent<unknown>).detail as Partial<FailedSave> | null;
    if (typeof detail?.reason !== "string") return;
    showSaveFailedToast({
      name: typeof detail.name === "string" ? detail.name : "",
      reason: detail.reason,
      detail: typeof detail.detail === "string" ? detail.detail : "",
    });
  });
}

export function downloadFile(name: string, text: BlobPart, type = "application/json"): void {
  hearSavedFiles();
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
