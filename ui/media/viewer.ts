// The full-size viewer of a gallery: a modal dialog of its own, opened above the one that holds
// the gallery, so that Escape closes the viewer only. The arrow keys and buttons move between the
// images; on closing, focus goes back to the thumbnail of the image last shown. The gallery shows
// small copies: the viewer reads each full image when it comes to it, and holds one at a time.
import { escapeHtml, iconSvg } from "../shell/helpers";
import type { StoredImage } from "./image-store";

export function openImageViewer(
  images: readonly StoredImage[],
  full: (id: string) => Promise<Blob | null>,
  start: number,
  thumbnail: (id: string) => HTMLElement | null,
  signal: AbortSignal,
): void {
  document.querySelector("dialog.capture-viewer")?.remove();
  const viewer = document.createElement("dialog");
  viewer.className = "capture-viewer";
  viewer.setAttribute("aria-labelledby", "capture-viewer-title");
  viewer.innerHTML = `
<div class="capture-viewer-bar">
  <h3 id="capture-viewer-title"></h3>
  <button type="button" class="icon-button" data-viewer-close aria-label="Fermer la capture">${iconSvg("close")}</button>
</div>
<figure>
  <img alt="">
  <figcaption></figcaption>
</figure>
<div class="capture-viewer-nav">
  <button type="button" class="button compact" data-step="-1" aria-label="Capture précédente">←</button>
  <button type="button" class="button compact" data-step="1" aria-label="Capture suivante">→</button>
</div>`;
  // In the body, not inside the gallery's dialog: the latter's scroll bar would be drawn over it.
  document.body.append(viewer);
  let at = start;
  let url = "";
  let shown = 0;
  const release = (): void => {
    if (url) URL.revokeObjectURL(url);
    url = "";
  };
  signal.addEventListener(
    "abort",
    () => {
      release();
      viewer.remove();
    },
    { once: true },
  );
  const title = viewer.querySelector<HTMLElement>("#capture-viewer-title");
  const img = viewer.querySelector<HTMLImageElement>("img");
  const caption = viewer.querySelector<HTMLElement>("figcaption");
  const show = (): void => {
    const image = images[at];
    if (!image || !img || !title || !caption) return;
    title.textContent = `Capture ${at + 1} sur ${images.length}`;
    const turn = ++shown;
    void full(image.id)
      .catch(() => null)
      .then((blob) => {
        // Moved on or closed meanwhile: this image is not wanted any more.
        if (turn !== shown || !viewer.isConnected) return;
        release();
        url = blob ? URL.createObjectURL(blob) : "";
        img.src = url;
      });
    img.alt = image.caption !== "" ? image.caption : `Capture ${at + 1}`;
    caption.innerHTML = image.caption !== "" ? escapeHtml(image.caption) : "";
    viewer.querySelectorAll<HTMLButtonElement>("[data-step]").forEach((button) => {
      button.disabled = images.length < 2;
    });
  };
  const step = (by: number): void => {
    at = (at + by + images.length) % images.length;
    show();
  };
  viewer.addEventListener("keydown", (event) => {
    if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      event.preventDefault();
      step(event.key === "ArrowRight" ? 1 : -1);
    }
  });
  viewer.addEventListener("click", (event) => {
    const target = event.target as Element | null;
    if (target === viewer || target?.closest("[data-viewer-close]")) {
      viewer.close();
      return;
    }
    const button = target?.closest<HTMLElement>("[data-step]");
    if (button) step(Number(button.dataset.step));
  });
  viewer.addEventListener("close", () => {
    const id = images[at]?.id;
    shown++;
    release();
    viewer.remove();
    if (id) thumbnail(id)?.focus();
  });
  show();
  viewer.showModal();
  viewer.querySelector<HTMLElement>("[data-viewer-close]")?.focus();
}
