// Files dropped on the window: candle files (recognised by their first bytes, whatever their
// name) go to the history import; the rest is left to whoever takes it, or told it was not used.
import { showToast } from "../shell/helpers";
import { importCandleFiles } from "./import-dialog";
import { looksLikeCandles } from "./reading/read-file";

export const MSG_DROP_NOT_CANDLES =
  "Aucun historique de prix reconnu dans les fichiers déposés (.hst MT4 ou export de barres MT4/MT5). Un rapport de compte s’importe depuis « Journal de trading ».";

/** A drop that brought addresses but no file (WebKitGTK, from a file manager): nothing to read. */
export const MSG_DROP_UNREAD_FILES =
  "Les fichiers déposés ne peuvent pas être lus ici : un historique de prix se choisit dans « Sauvegarde & données », un rapport de compte dans « Journal de trading ».";

/** Sent with the dropped files that are not candle files, for another importer to take. */
export const OTHER_FILES_DROPPED = "qel:files-dropped";

/**
 * A drag of files, or of addresses only: WebKitGTK hands a page a file dragged from a file manager
 * as its address. Either, left to the engine, replaces the application with what was dropped.
 */
function carriesFiles(event: DragEvent): boolean {
  const types = event.dataTransfer?.types ?? [];
  return types.includes("Files") || types.includes("text/uri-list");
}

/** Splits dropped files into candle files and the others, by their first bytes. */
export async function sortDropped(files: readonly File[]): Promise<{ candles: File[]; others: File[] }> {
  const candles: File[] = [];
  const others: File[] = [];
  for (const file of files) {
    const head = new Uint8Array(await file.slice(0, 512).arrayBuffer());
    (looksLikeCandles(head) ? candles : others).push(file);
  }
  return { candles, others };
}

/** Listens for files dropped anywhere on the window. */
export function listenForDroppedFiles(target: Window = window): void {
  target.addEventListener("dragover", (event) => {
    if (!carriesFiles(event)) return;
    // Without this the web view would open the dropped file in place of the application.
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
  });
  target.addEventListener("drop", (event) => {
    // Taken nearer the target already (the screenshot gallery takes its own drops).
    if (event.defaultPrevented || !carriesFiles(event)) return;
    event.preventDefault();
    const files = Array.from(event.dataTransfer?.files ?? []);
    if (files.length === 0) {
      showToast(MSG_DROP_UNREAD_FILES, "info");
      return;
    }
    void (async () => {
      const { candles, others } = await sortDropped(files);
      if (candles.length > 0) await importCandleFiles(candles);
      if (others.length === 0) return;
      const taken = !target.dispatchEvent(
        new CustomEvent(OTHER_FILES_DROPPED, { detail: { files: others }, cancelable: true }),
      );
      if (!taken && candles.length === 0) showToast(MSG_DROP_NOT_CANDLES, "info");
    })();
  });
}
