// Reading chosen files and saving the confirmed ones; shared by the worker and the page's
// fallback, each holding the bars of the files it read.
import { type IncomingSeries, type SavedSeries, saveCandles } from "../database";
import { CandleFileError, tooLarge } from "./messages";
import { type FileOutcome, MAX_FILE_BYTES, type SaveChoice, summaryOf } from "./protocol";
import { type CandleFile, readCandleFile } from "./read-file";

export const MSG_FILE_UNREADABLE = (name: string) =>
  `« ${name} » n’a pas pu être lu. Réessaie, ou copie-le ailleurs d’abord.`;

/** The files of one reading, by index, while their review is open. */
export class HeldFiles {
  private readonly files = new Map<number, CandleFile>();

  async read(index: number, file: File): Promise<FileOutcome> {
    try {
      if (file.size > MAX_FILE_BYTES) throw tooLarge(file.name);
      const bytes = new Uint8Array(await file.arrayBuffer());
      const read = readCandleFile(file.name, bytes);
      this.files.set(index, read);
      return { kind: "read", file: summaryOf(read) };
    } catch (error) {
      const message = error instanceof CandleFileError ? error.message : MSG_FILE_UNREADABLE(file.name);
      return { kind: "refused", name: file.name, message };
    }
  }

  /** Saves the confirmed files; throws with the message to show. */
  save(choices: readonly SaveChoice[]): Promise<SavedSeries[]> {
    const series: IncomingSeries[] = choices.map((choice) => {
      const file = this.files.get(choice.index);
      if (!file) throw new Error(`Fichier ${choice.index} absent de la lecture.`);
      const { instrument, symbol, period } = choice;
      return { instrument, symbol, period, digits: file.digits, columns: file.columns };
    });
    return saveCandles(series);
  }

  clear(): void {
    this.files.clear();
  }
}

/** The message of a failure, whatever was thrown. */
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
