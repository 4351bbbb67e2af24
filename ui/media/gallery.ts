// "Captures d’écran": the gallery of one owner's images inside a dialog. Images come by pasting
// (Ctrl+V anywhere in the dialog), by dropping files on it (where the engine gives the files), or
// from the file chooser; each has a thumbnail, a caption and its own removal, and opens full size
// in the viewer.
//
// Use: put galleryHtml() in the markup of a dialog (or a page), then mountGallery(root, owner) once
// it is shown; owners are named by tradeOwner / dayOwner (./image-store.ts).
import "./gallery.css";
import { errorMessage, escapeHtml, showToast } from "../shell/helpers";
import { isHosted } from "../shell/host";
import {
  MAX_CAPTION_LENGTH,
  type StoredImage,
  addImage,
  imageBlob,
  thumbnailBlob,
  listImages,
  onImagesChanged,
  removeImage,
  setCaption,
} from "./image-store";
import { openImageViewer } from "./viewer";

const ACCEPTED = "image/png,image/jpeg,image/webp";
export const MSG_DROP_UNREAD =
  "Ce fichier déposé ne peut pas être lu ici : ajoute-le avec « Ajouter une capture » ou colle l’image (Ctrl+V).";

/**
 * How to add an image. The desktop application's engine (WebKitGTK) hands a page no file dropped
 * from a file manager, only its address: there the hint leaves the drop out.
 */
function hint(): string {
  const ways = isHosted()
    ? "Colle une image (Ctrl+V) ou choisis-la."
    : "Colle une image (Ctrl+V), dépose un fichier ici ou choisis-le.";
  return `${ways} PNG, JPEG ou WebP, 10 Mo au maximum.`;
}

/** Numbers the galleries' ids: a day page and an operation's dialog may show one each at once. */
let drawnGalleries = 0;

export function galleryHtml(): string {
  const n = ++drawnGalleries;
  return `
<section class="captures" aria-labelledby="captures-title-${n}">
  <div class="captures-head">
    <h3 id="captures-title-${n}">Captures d’écran</h3>
    <input type="file" id="capture-file-${n}" class="file-input capture-file" accept="${ACCEPTED}" multiple>
    <label for="capture-file-${n}" class="button compact capture-choose">Ajouter une capture</label>
  </div>
  <p class="captures-hint">${escapeHtml(hint())}</p>
  <ul class="capture-list" aria-live="polite"></ul>
</section>`;
}

/** The files of a paste or a drop that may be images (their bytes are checked when stored). */
function filesOf(data: DataTransfer | null): File[] {
  if (!data) return [];
  const files = Array.from(data.files);
  if (files.length > 0) return files;
  // Some engines give a pasted image only as an item.
  return Array.from(data.items)
    .filter((item) => item.kind === "file")
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
}

/**
 * A drag of files: as files, or (WebKitGTK, from a file manager) only as their addresses, which a
 * page cannot read.
 */
function carriesFiles(data: DataTransfer | null): boolean {
  return data !== null && (data.types.includes("Files") || data.types.includes("text/uri-list"));
}

/** The images on the system clipboard, read while a paste event runs; none when it refuses. */
async function clipboardImages(): Promise<File[]> {
  try {
    const items = (await navigator.clipboard?.read?.()) ?? [];
    const files: File[] = [];
    for (const item of items) {
      const type = item.types.find((t) => ACCEPTED.split(",").includes(t));
      if (type) files.push(new File([await item.getType(type)], "", { type }));
    }
    return files;
  } catch {
    return [];
  }
}

function thumbnailLabel(image: StoredImage, n: number): string {
  return image.caption !== "" ? `Agrandir la capture ${n} : ${image.caption}` : `Agrandir la capture ${n}`;
}

function itemHtml(image: StoredImage, n: number, url: string): string {
  const id = escapeHtml(image.id);
  return `
<li class="capture-item" data-image="${id}">
  <button type="button" class="capture-thumb" data-open="${id}" aria-label="${escapeHtml(thumbnailLabel(image, n))}">
    <img src="${escapeHtml(url)}" alt="" loading="lazy"></button>
  <input class="capture-caption" data-caption="${id}" maxlength="${MAX_CAPTION_LENGTH}" autocomplete="off"
    placeholder="Légende" aria-label="Légende de la capture ${n}" value="${escapeHtml(image.caption)}">
  <div class="capture-remove"><button type="button" class="button compact" data-remove="${id}" aria-label="Supprimer la capture ${n}">Supprimer</button></div>
</li>`;
}

/**
 * Wires the gallery drawn by galleryHtml() inside `root` (a dialog, or a page's part, which then
 * hears the pastes and drops made on it) for `owner`. Everything it listens to stops when a
 * dialog root closes or the gallery leaves the page.
 */
export function mountGallery(root: HTMLElement, owner: string): void {
  const dialog = root;
  const section = root.querySelector<HTMLElement>(".captures");
  const list = section?.querySelector<HTMLUListElement>(".capture-list");
  if (!section || !list) return;
  const stop = new AbortController();
  const { signal } = stop;
  let images: StoredImage[] = [];
  let urls: string[] = [];
  let drawn = 0;

  const release = (): void => {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
  };
  const alive = (): boolean => {
    if (section.isConnected) return true;
    stop.abort();
    return false;
  };
  const unsubscribe = onImagesChanged((owners) => {
    if (!alive()) return;
    if (owners === null || owners.has(owner)) void draw();
  });
  signal.addEventListener("abort", () => {
    unsubscribe();
    release();
  });
  dialog.addEventListener("close", () => stop.abort(), { signal, once: true });

  async function draw(): Promise<void> {
    const turn = ++drawn;
    let next: StoredImage[];
    let blobs: (Blob | null)[];
    try {
      next = await listImages(owner);
      blobs = await Promise.all(next.map((image) => thumbnailBlob(image.id)));
    } catch (error) {
      showToast(errorMessage(error), "error");
      return;
    }
    // A later drawing started meanwhile, or the dialog went: this one is dropped.
    if (turn !== drawn || !alive() || !list) return;
    // Keep focus where it was across the redraw (a caption being typed in, a thumbnail).
    const focused = document.activeElement;
    const focusKey = focused instanceof HTMLElement && list.contains(focused) ? focusSelector(focused) : null;
    release();
    images = next;
    urls = blobs.map((blob) => (blob ? URL.createObjectURL(blob) : ""));
    list.innerHTML = images.map((image, i) => itemHtml(image, i + 1, urls[i] ?? "")).join("");
    if (focusKey) list.querySelector<HTMLElement>(focusKey)?.focus();
  }

  async function add(files: readonly File[]): Promise<void> {
    for (const file of files) {
      try {
        await addImage(owner, file, file.name);
      } catch (error) {
        const name = file.name ? `« ${file.name} » : ` : "";
        showToast(`${name}${errorMessage(error)}`, "error");
      }
    }
  }

  const input = section.querySelector<HTMLInputElement>(".capture-file");
  input?.addEventListener(
    "change",
    () => {
      const files = Array.from(input.files ?? []);
      input.value = "";
      void add(files);
    },
    { signal },
  );

  dialog.addEventListener(
    "paste",
    (event) => {
      if (!alive()) return;
      const files = filesOf(event.clipboardData);
      if (files.length > 0) {
        event.preventDefault();
        void add(files);
      } else if ((event.clipboardData?.types.length ?? 0) === 0) {
        // WebKitGTK hands a pasted image to the clipboard API only, with an empty event (and
        // would otherwise paste the image's bytes as text into a focused field).
        event.preventDefault();
        void clipboardImages().then(add);
      }
      // Otherwise text pasted into a field stays text.
    },
    { signal },
  );
  // WebKit takes the drop only where dragenter was cancelled too, not dragover alone.
  const accept = (event: DragEvent): void => {
    const data = event.dataTransfer;
    if (!alive() || !data || !carriesFiles(data)) return;
    event.preventDefault();
    data.dropEffect = "copy";
    section.classList.add("dropping");
  };
  dialog.addEventListener("dragenter", accept, { signal });
  dialog.addEventListener("dragover", accept, { signal });
  dialog.addEventListener("dragleave", () => section.classList.remove("dropping"), { signal });
  dialog.addEventListener(
    "drop",
    (event) => {
      section.classList.remove("dropping");
      if (!alive()) return;
      if (!carriesFiles(event.dataTransfer)) return;
      // Taken in any case: a file dropped and left to the engine replaces the page with it.
      event.preventDefault();
      const files = filesOf(event.dataTransfer);
      if (files.length > 0) void add(files);
      else showToast(MSG_DROP_UNREAD, "info");
    },
    { signal },
  );

  list.addEventListener(
    "click",
    (event) => {
      const target = event.target as Element | null;
      const open = target?.closest<HTMLElement>("[data-open]");
      if (open) {
        const at = images.findIndex((image) => image.id === open.dataset.open);
        if (at >= 0) openImageViewer(images, imageBlob, at, (id) => thumbOf(list, id), signal);
        return;
      }
      const remove = target?.closest<HTMLElement>("[data-remove]");
      if (remove?.dataset.remove) confirmRemoval(remove, remove.dataset.remove);
    },
    { signal },
  );
  list.addEventListener(
    "change",
    (event) => {
      const field = event.target as HTMLInputElement | null;
      const id = field?.dataset.caption;
      if (!id || !field) return;
      setCaption(id, field.value).catch((error: unknown) => showToast(errorMessage(error), "error"));
    },
    { signal },
  );
  list.addEventListener(
    "keydown",
    (event) => {
      // Enter in a caption saves it without leaving the dialog's other fields to a form.
      const field = event.target as HTMLInputElement | null;
      if (event.key === "Enter" && field?.dataset.caption) {
        event.preventDefault();
        field.blur();
      }
    },
    { signal },
  );

  void draw();
}

function thumbOf(list: HTMLElement, id: string): HTMLElement | null {
  return list.querySelector<HTMLElement>(`[data-open="${CSS.escape(id)}"]`);
}

function focusSelector(element: HTMLElement): string | null {
  for (const key of ["open", "caption", "remove"] as const) {
    const value = element.dataset[key];
    if (value) return `[data-${key}="${CSS.escape(value)}"]`;
  }
  return null;
}

/** "Supprimer", then a confirmation in its place before the image goes. */
function confirmRemoval(button: HTMLElement, id: string): void {
  const zone = button.parentElement;
  if (!zone) return;
  zone.innerHTML =
    '<span>Supprimer cette capture ?</span> <button type="button" class="button compact primary" data-confirm-remove>Supprimer</button> ' +
    '<button type="button" class="button compact" data-keep>Garder</button>';
  const keep = zone.querySelector<HTMLButtonElement>("[data-keep]");
  keep?.focus();
  zone.querySelector("[data-confirm-remove]")?.addEventListener("click", () => {
    removeImage(id).then(
      () => showToast("Capture supprimée."),
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
  keep?.addEventListener("click", () => {
    zone.innerHTML = "";
    zone.append(button);
    button.focus();
  });
}
