// The server clock a report file tells, from its head and its latest row (see
// ../trades/clock-hint.ts); null when it tells none or its head cannot be read. A workbook's head
// comes with its result, its first bytes being a zip's.
import type { ImportResult } from "../import/report";
import { desktopZone } from "../store/reading-clock";
import { lastTimeOf, reportClockHint } from "../trades/clock-hint";
import { headText } from "./report-currency";

export async function reportClockOf(file: Blob, result: ImportResult): Promise<string | null> {
  try {
    return reportClockHint(result.head ?? (await headText(file)), lastTimeOf(result.trades), desktopZone());
  } catch {
    return null;
  }
}
