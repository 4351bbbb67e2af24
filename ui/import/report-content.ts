// The content of a report's rows, whatever they were read from (the cells of an HTML or CSV
// text): the header rows by title (or by the tables' layout when the titles are in another
// language), the row walk, and the result with its warnings and its reconciliation with the
// totals that the report prints.
import type { Trade } from "../store/workspace";
import { roundHalfAway } from "../readers/rounding";
import { FileNet } from "./file-net";
import type { FileFacts } from "./formats/format";
import { fileFacts } from "./formats/registry";
import { type ImportResult, ImportFailure, MSG_NO_OPERATION, WARN_COSTS, WARN_DATES } from "./messages";
import { type PrintedCheck, reconcile } from "./reconcile";
import { TableInference } from "./structure";
import { summaryChecks } from "./summary/checks";
import { HeaderScan, type HeaderSource, RowWalk, type TableSize } from "./walk";

/** Takes the trades as they are read, in place of the result's list. */
export interface TradeSink {
  add(trade: Trade): void;
  /** The trades added so far are void: the reading starts again from the first row. */
  restart(): void;
  /** False: the result does not list the deals of each MT5 position (`positions`). */
  readonly positionDeals?: boolean;
}

function describeTables(largest: TableSize): string {
  if (largest.rows === 0) return "Le fichier ne contient aucun tableau.";
  const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? "s" : ""}`;
  return `Le plus grand tableau du fichier compte ${plural(largest.columns, "colonne")} sur ${plural(largest.rows, "ligne")}, sans colonnes de date, de ticket, de type et de montant reconnues.`;
}

/**
 * The rows are handed over once in file order (`visit`); then, when `startAgain` says so, once
 * more from the first (`visitAgain`); then `result` gives the import's result. With a `sink`, the
 * trades go to it as they are read and the result's list stays empty.
 */
export class ReportContent {
  private readonly file: FileFacts;
  private readonly importedAt = new Date().toISOString();
  private readonly net = new FileNet();
  private readonly kept: Trade[] = [];
  private readonly scan = new HeaderScan();
  private walk: RowWalk;
  /** Titles in a language the aliases do not know: tables learnt from their layout until some title is recognised. */
  private inference: TableInference | null = new TableInference();
  private known = 0;

  constructor(
    private readonly accountId: string,
    private readonly fileName: string,
    private readonly sink?: TradeSink,
  ) {
    this.file = fileFacts(fileName);
    this.walk = this.walkWith(this.scan);
  }

  private walkWith(scan: HeaderSource): RowWalk {
    const onTrade = (trade: Trade): void => {
      this.net.add(trade);
      if (this.sink === undefined) this.kept.push(trade);
      else this.sink.add(trade);
    };
    return new RowWalk({
      accountId: this.accountId,
      fileName: this.fileName,
      importedAt: this.importedAt,
      scan,
      onTrade,
      positionDeals: this.sink?.positionDeals ?? true,
    });
  }

  /** The first pass's visit of one row: header scan, table inference, walk. */
  readonly visit = (cells: string[], count: number, index: number): void => {
    const { scan } = this;
    scan.note(cells, index);
    if (this.inference !== null) {
      if (scan.headers.size !== this.known) {
        this.known = scan.headers.size;
        if (scan.recognised(this.file)) this.inference = null;
      }
      this.inference?.row(cells, count, index);
    }
    this.walk.visit(cells, count, index);
  };

  /** The rows come from a text whose tables are not learnt from their layout (CSV). */
  withoutLayouts(): void {
    this.inference = null;
  }

  /** No second walk can be needed any more: a marked file (an MT5 report) whose tables were all read as such. */
  get settled(): boolean {
    return this.inference === null && this.scan.marked && !this.walk.guessed;
  }

  /**
   * Once every row was visited: whether the walk must be done again, from the first row, with
   * what the whole file told (which tables to read, whether some format marked it; rare: reports
   * in other languages, unusual files). The trades read so far are then void.
   */
  startAgain(): boolean {
    const { scan } = this;
    let again = this.walk.guessed && scan.marked;
    if (this.inference !== null && !scan.recognised(this.file)) {
      scan.addInferred(this.inference.finish());
      again = true;
    }
    if (!again) return false;
    const whole: HeaderSource = { headers: scan.headers, marked: scan.marked };
    if (this.walk.tradeCount > 0) this.sink?.restart();
    this.net.clear();
    this.kept.length = 0;
    this.walk = this.walkWith(whole);
    return true;
  }

  /** The second pass's visit of one row. */
  readonly visitAgain = (cells: string[], count: number, index: number): void => {
    this.walk.visit(cells, count, index);
  };

  /** The result; `truncated`: the file ends before its own end mark (an HTML page cut short). */
  result(truncated: boolean): ImportResult {
    const { walk, scan } = this;
    walk.finish();
    if (walk.tradeCount === 0) {
      // Nothing recognised: say what the file holds, so that the trader can tell a wrong file.
      throw new ImportFailure(
        walk.format === "" ? `${MSG_NO_OPERATION} ${describeTables(walk.largest)}` : MSG_NO_OPERATION,
      );
    }
    const warnings: string[] = [];
    if (!walk.costsSeen) warnings.push(WARN_COSTS);
    warnings.push(...scan.markWarnings(), ...walk.groupingWarnings);
    warnings.push(WARN_DATES);
    const checks: PrintedCheck[] = [];
    if (walk.printedNet !== null) {
      checks.push({ kind: "net", printed: walk.printedNet, read: [roundHalfAway(walk.tradingNet, 8)] });
    }
    checks.push(
      ...walk.checks.filter((check) => check.kind === "totals"),
      ...walk.checks.filter((check) => check.kind === "balance"),
      ...summaryChecks(walk),
    );
    const expectsTotal = !this.file.csvName && walk.format !== "";
    const reconciliation = reconcile(checks, truncated, roundHalfAway(walk.tradingNet, 8), expectsTotal);
    return {
      trades: this.kept,
      rejected: walk.rejected,
      warnings,
      format: walk.format,
      reconciliation,
      net: this.net.value(),
      ...(walk.summary.empty ? {} : { summary: walk.summary.figures }),
      ...(walk.positions.length > 0 ? { positions: walk.positions } : {}),
    };
  }
}
