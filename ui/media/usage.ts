// The screenshots' line in "Sauvegarde & données": how many are stored and the room they take.
import { countLabel, escapeHtml, formatNumber } from "../shell/helpers";
import { mediaUsage, onImagesChanged } from "./image-store";

/** "340 Ko", "1,2 Mo", "1,0 Go" (powers of ten, as the caps are written). */
export function bytesText(bytes: number): string {
  if (bytes < 1_000_000) return `${formatNumber(Math.ceil(bytes / 1000), 0)} Ko`;
  if (bytes < 1_000_000_000) return `${formatNumber(bytes / 1_000_000, 1)} Mo`;
  return `${formatNumber(bytes / 1_000_000_000, 1)} Go`;
}

export function usageText(count: number, bytes: number): string {
  return count === 0 ? "Aucune" : `${countLabel(count, "capture", "captures")} · ${bytesText(bytes)}`;
}

/** A result line whose value is filled in once the images are counted. */
export function mediaUsageLineHtml(): string {
  return `<div><span>Captures d’écran</span><strong id="media-usage">${escapeHtml("…")}</strong></div>`;
}

/** Fills the line drawn by mediaUsageLineHtml() in `root`, and again whenever the images change while it is shown. */
export function fillMediaUsage(root: ParentNode): void {
  const target = root.querySelector<HTMLElement>("#media-usage");
  if (!target) return;
  const fill = (): void => {
    mediaUsage().then(
      ({ count, bytes }) => {
        target.textContent = usageText(count, bytes);
      },
      () => {
        target.textContent = "Indisponible";
      },
    );
  };
  const stop = onImagesChanged(() => {
    if (target.isConnected) fill();
    else stop();
  });
  fill();
}
