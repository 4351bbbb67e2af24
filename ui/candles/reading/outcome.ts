// Reading one chosen file into its outcome; shared by the worker and the page's fallback.
import { CandleFileError, tooLarge } from "./messages";
import { MAX_FILE_BYTES, type FileOutcome } from "./protocol";
import { readCandleFile } from "./read-file";

export const MSG_FILE_UNREADABLE = (name: string) =>
  `« ${name} » n’a pas pu être lu. Réessaie, ou copie-le ailleurs d’abord.`;

export async function readOutcome(file: File): Promise<FileOutcome> {
  try {
    if (file.size > MAX_FILE_BYTES) throw tooLarge(file.name);
    const bytes = new Uint8Array(await file.arrayBuffer());
    return { kind: "read", file: readCandleFile(file.name, bytes) };
  } catch (error) {
    const message = error instanceof CandleFileError ? error.message : MSG_FILE_UNREADABLE(file.name);
    return { kind: "refused", name: file.name, message };
  }
}
