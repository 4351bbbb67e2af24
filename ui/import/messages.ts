// What the reader hands back and the texts it shows: the result shape, the whole-import failure,
// the limits, the messages and the warnings of every format (a format's own label and warning are
// in its descriptor, formats/).
import type { Trade } from "../store/workspace";
import type { PositionDeals } from "./positions";
import type { Reconciliation } from "./reconcile";
import type { PrintedSummary } from "./summary/printed";

export interface ImportResult {
  trades: Trade[];
  rejected: string[];
  warnings: string[];
  format: string;
  /** The comparison of what was read with the totals that the report prints (the reader always
   * gives it; a result made elsewhere may leave it out). */
  reconciliation?: Reconciliation;
  /** The result of the trades read (cash movements left out), summed in the order of the
   * journal's statistics; a result made elsewhere may leave it out. */
  net?: number;
  /** The summary block that the report prints (MT4 Details, MT5 Results), when it has one. */
  summary?: PrintedSummary;
  /** The MT5 positions made from the deals, each with the ids of its deals; absent when none. */
  positions?: PositionDeals[];
  /** The text of the report's head lines (name, account, date) where the file's first bytes are
   * not text (a workbook); a text report's head is read from the file itself. */
  head?: string;
}

/** A failure of the whole import, carrying one French sentence for the trader. */
export class ImportFailure extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportFailure";
  }
}

// A report of 100 000 deals (the workspace's own limit) with its orders and positions tables, as
// MetaTrader 5 writes it in UTF-16, takes about 230 Mo.
export const MAX_REPORT_BYTES = 250_000_000;
export const MAX_REPORT_CHARS = 250_000_000;

export const MSG_FILE_TOO_LARGE = "Le fichier dépasse 250 Mo. Exporte une période plus courte.";
export const MSG_NO_ACCOUNT = "Choisis le compte destinataire du rapport.";
export const MSG_TEXT_TOO_LONG =
  "Rapport trop volumineux : importe une période plus courte (250 Mo maximum).";
export const MSG_TECHNICAL_LOG =
  "Ce fichier est un journal technique. Exporte l’historique du compte au format HTML ou CSV pour obtenir les résultats financiers.";
/** A row's amounts are finite one by one, their sum is not. */
export const MSG_SUM_NOT_FINITE = "somme des montants trop grande pour être enregistrée.";
export const MSG_UNCLOSED_QUOTE = "Le CSV contient un champ entre guillemets non fermé.";
export const MSG_NO_OPERATION =
  "Aucune opération financière reconnue. Utilise un rapport HTML MT4/MT5 ou le modèle CSV proposé. Les positions ouvertes et les ordres en attente ne sont pas des clôtures.";
export const WARN_COSTS =
  "Le rapport ne fournit pas toutes les colonnes commission et swap. Les coûts absents ne sont pas inclus dans le résultat.";
export const WARN_DATES =
  "Dates conservées dans l’heure du rapport. Résultats calculés sur les lignes importées, hors positions ouvertes.";

export const CSV_TEMPLATE_NAME = "modele-qel-vaza.csv";
export const CSV_TEMPLATE_TEXT =
  "Ticket;Close Time;Symbol;Type;Lots;Profit;Commission;Swap;Fees\n" +
  "1001;2026.01.05 10:00:00;EURUSD;buy;0.10;20;-0.70;0;0\n" +
  "1002;2026.01.06 11:00:00;EURUSD;sell;0.10;-10;-0.70;0;0\n";
