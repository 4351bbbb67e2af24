// "Modèle CSV": offers the journal's CSV template, which the reader reads back as closed positions.
import { downloadFile } from "../shell/helpers";
import { CSV_TEMPLATE_NAME, CSV_TEMPLATE_TEXT } from "./report";

export function downloadCsvTemplate(): void {
  downloadFile(CSV_TEMPLATE_NAME, CSV_TEMPLATE_TEXT, "text/csv");
}
