// The reading workers started when the import area opens: ready for the trader's first file,
// ended with the reading they served (a new pair waits while the area is shown), ended when the
// area is left; a worker that cannot start still leaves the file read on the page. Workers are
// stand-ins that the test answers for.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { CSV_TEMPLATE_TEXT } from "../../ui/import/messages";
import { packTrades } from "../../ui/import/trade-pack";
import type { Trade } from "../../ui/store/workspace";

class StandInWorker extends EventTarget {
  static made: StandInWorker[] = [];
  readonly sent: unknown[] = [];
  terminated = false;

  constructor(
    readonly url: URL,
    readonly options: { name?: string },
  ) {
    super();
    StandInWorker.made.push(this);
  }

  postMessage(message: unknown): void {
    this.sent.push(message);
  }

  terminate(): void {
    this.terminated = true;
  }

  /** The worker's script speaks. */
  say(data: unknown): void {
    this.dispatchEvent(new MessageEvent("message", { data }));
  }

  /** The worker fails, as when its script is refused. */
  fail(): void {
    const event = new Event("error", { cancelable: true });
    Object.assign(event, { message: "script refused" });
    this.dispatchEvent(event);
  }
}

const made = () => StandInWorker.made;
const named = (name: string) => made().filter((w) => w.options.name === name);
const live = () => made().filter((w) => !w.terminated);

type Client = typeof import("../../ui/import/worker-client");
let client: Client;

beforeEach(async () => {
  StandInWorker.made = [];
  vi.stubGlobal("Worker", StandInWorker);
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  // Each test starts with no worker waiting.
  vi.resetModules();
  client = await import("../../ui/import/worker-client");
});

afterEach(() => {
  client.closeReadingArea();
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const csv = () => new File([CSV_TEMPLATE_TEXT], "modele.csv", { type: "text/csv" });

/** The parser answers a reading with one trade and its result. */
function answerRead(parser: StandInWorker, trade: Trade): void {
  parser.say({ kind: "trades", trades: packTrades([trade]) });
  parser.say({ kind: "done", result: { trades: [], rejected: [], warnings: [], format: "CSV · clôtures" } });
}

describe("reading workers started with the import area", () => {
  test("start once when the area opens, read the first file and give way to a new pair", async () => {
    expect(made()).toHaveLength(0);
    client.openReadingArea();
    client.openReadingArea(); // the journal drawn again
    expect(made().map((w) => w.options.name)).toEqual(["report-reader", "report-file"]);
    const [parser] = named("report-reader") as [StandInWorker];
    expect(parser.sent).toEqual([]);

    const reading = client.readReportFile(csv(), "acc");
    expect(made()).toHaveLength(2);
    expect(parser.sent[0]).toMatchObject({ fileName: "modele.csv", accountId: "acc" });
    const sample = (await readOnPageTrade()) as Trade;
    answerRead(parser, sample);
    expect((await reading).trades).toEqual([sample]);

    // The reading's pair ended with it (the heap it grew goes back); a new pair comes once the
    // engine has taken that memory back, and stays while the area is shown.
    expect(
      made()
        .slice(0, 2)
        .every((w) => w.terminated),
    ).toBe(true);
    expect(live()).toHaveLength(0);
    vi.advanceTimersByTime(1999);
    expect(live()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(live().map((w) => w.options.name)).toEqual(["report-reader", "report-file"]);
    vi.advanceTimersByTime(5 * 60_000);
    client.openReadingArea();
    expect(made()).toHaveLength(4);
    expect(live()).toHaveLength(2);
  });

  test("the area left: the waiting workers end at once, before or after a reading", async () => {
    client.openReadingArea();
    client.closeReadingArea();
    expect(live()).toHaveLength(0);

    client.openReadingArea();
    const parser = named("report-reader")[1] as StandInWorker;
    const reading = client.readReportFile(csv(), "acc");
    answerRead(parser, (await readOnPageTrade()) as Trade);
    await reading;
    vi.advanceTimersByTime(2000);
    expect(live()).toHaveLength(2);
    client.closeReadingArea();
    expect(live()).toHaveLength(0);
    // A next pair due after the area was left does not start.
    const second = client.readReportFile(csv(), "acc");
    answerRead(named("report-reader").at(-1) as StandInWorker, (await readOnPageTrade()) as Trade);
    await second;
    vi.advanceTimersByTime(2000);
    expect(live()).toHaveLength(0);
  });

  test("trades sent before the parser walks the file again are dropped", async () => {
    client.openReadingArea();
    const parser = named("report-reader")[0] as StandInWorker;
    const reading = client.readReportFile(csv(), "acc");
    const first = (await readOnPageTrade()) as Trade;
    const again = { ...first, ticket: "2002", id: "acc:csv:2002" };
    parser.say({ kind: "trades", trades: packTrades([first, first]) });
    parser.say({ kind: "restart" });
    answerRead(parser, again);
    expect((await reading).trades).toEqual([again]);
  });

  test("a reading that fails ends its workers and the shown area gets a new pair", async () => {
    client.openReadingArea();
    const parser = named("report-reader")[0] as StandInWorker;
    const reading = client.readReportFile(csv(), "acc").catch((e: unknown) => e);
    parser.say({ kind: "failure", message: "Aucune opération financière reconnue." });
    expect(String(await reading)).toContain("Aucune opération financière reconnue.");
    expect(
      made()
        .slice(0, 2)
        .every((w) => w.terminated),
    ).toBe(true);
    vi.advanceTimersByTime(2000);
    expect(live().map((w) => w.options.name)).toEqual(["report-reader", "report-file"]);
  });

  test.each([
    ["while the workers wait", false],
    ["once the file was handed to them", true],
  ])(
    "a parser whose script is refused %s: the file is read on the page, no more workers ahead",
    async (_, handed) => {
      client.openReadingArea();
      const [parser, reader] = [named("report-reader")[0], named("report-file")[0]] as [
        StandInWorker,
        StandInWorker,
      ];
      reader.say({ kind: "ready" });
      let reading: Promise<Awaited<ReturnType<Client["readReportFile"]>>> | null = null;
      if (handed) reading = client.readReportFile(csv(), "acc");
      parser.fail();
      expect(parser.terminated && reader.terminated).toBe(true);
      if (!handed) {
        reading = client.readReportFile(csv(), "acc");
        // New workers for the reading, refused in turn.
        (named("report-reader")[1] as StandInWorker).fail();
      }
      const result = await reading;
      expect(result?.trades.map((t) => t.ticket)).toEqual(["1001", "1002"]);
      const count = made().length;
      client.closeReadingArea();
      client.openReadingArea();
      expect(made()).toHaveLength(count);
      expect(live()).toHaveLength(0);
    },
  );
});

/** A trade as the reader makes it, read from the template on the page (no worker stub speaks). */
async function readOnPageTrade(): Promise<Trade | undefined> {
  const { parseReport } = await import("../../ui/import/parse");
  return parseReport(CSV_TEMPLATE_TEXT, "acc", "modele.csv").trades[0];
}
