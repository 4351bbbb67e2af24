// Chromium figures of the import group: the reading of large reports by the journal's reader (in
// its worker: speed, the page thread's longest task, the page's peak memory), then the journal and
// the results view drawn from a workspace of many trades, against the built interface.
import { resolve } from "node:path";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";
import { writeStoredRecord } from "../../tests/e2e/store-fixtures";
import { benchWorkspace } from "./generate";
import { readingFigures } from "./read-runner";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const count = smoke ? 10_000 : 100_000;
const runs = smoke ? 3 : 15;
const tag = smoke ? "10k" : "100k";
const repo = process.env.QEL_REPO ?? process.cwd();

const out: string[] = [];
if (process.env.QEL_READ_PAGE) {
  const reading = await readingFigures(process.env.QEL_READ_PAGE, smoke);
  process.stdout.write(reading.join("\n") + "\n");
}
// QEL_BENCH_ONLY=reading: the reading figures only.
if (process.env.QEL_BENCH_ONLY === "reading") process.exit(0);

// QEL_BENCH_DIST: another build of the interface (to compare two builds in the same minute);
// QEL_BENCH_ONLY=results: the results view's figures only.
const server = await startStaticServer({ root: process.env.QEL_BENCH_DIST ?? resolve(repo, "dist") });
const onlyResults = process.env.QEL_BENCH_ONLY === "results";
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
  await page.goto(server.url);
  await page.locator("#page-body > *").first().waitFor();
  process.stderr.write(`seeding ${count} trades\n`);
  await writeStoredRecord(page, benchWorkspace(count));

  const summary = (times: number[]): { best: number; median: number } => {
    times.sort((a, b) => a - b);
    return { best: times[0] ?? NaN, median: times[Math.floor(times.length / 2)] ?? NaN };
  };
  // The view freshly loaded, with the stored workspace, until its control is there.
  const openView = async (route: string, control: string): Promise<void> => {
    await page.goto(`${server.url}#${route}`);
    await page.reload();
    await page.locator(control).waitFor();
  };

  // Each figure: the view mounted again from another view (the fragment changed, the router's
  // synchronous mount, plus style and layout). A view redraws nothing when the state did not change,
  // so a full draw is the mount; the data are the same each time.
  const measure = async (route: string, control: string): Promise<{ best: number; median: number }> => {
    await openView(route, control);
    const times = await page.evaluate(
      async ({ route, control, runs }) => {
        // The router's listener was added first, so this one runs once the view is mounted.
        const routed = () =>
          new Promise<void>((resolve) =>
            window.addEventListener("hashchange", () => resolve(), { once: true }),
          );
        const out: number[] = [];
        for (let i = 0; i < runs + 1; i++) {
          let shown = routed();
          window.location.hash = "#help";
          await shown;
          shown = routed();
          const t0 = performance.now();
          window.location.hash = `#${route}`;
          await shown;
          if (document.querySelector(control) === null) throw new Error(`${route}: ${control} not drawn`);
          void document.body.offsetHeight;
          out.push(performance.now() - t0);
        }
        return out.slice(1);
      },
      { route, control, runs },
    );
    return summary(times);
  };

  // Each figure: the view drawn again after a change of its filter, alternating between two values
  // so that every draw shows other data than the one before (nothing drawn can be reused).
  const measureChange = async (
    route: string,
    control: string,
    values: readonly [string, string],
    search = "",
  ): Promise<{ best: number; median: number }> => {
    await openView(route, control);
    if (search !== "") {
      // Typed into the journal's search field; its redraw waits for 300 ms without typing.
      await page.fill("#journal-search", search);
      await page.locator(".journal-toolbar .muted", { hasNotText: "100" }).waitFor();
    }
    const times = await page.evaluate(
      ({ control, values, runs }) => {
        const out: number[] = [];
        for (let i = 0; i < runs + 1; i++) {
          const t0 = performance.now();
          const input = document.querySelector(control) as HTMLInputElement | HTMLSelectElement;
          input.value = values[i % 2] as string;
          input.dispatchEvent(new Event("change"));
          void document.body.offsetHeight;
          out.push(performance.now() - t0);
        }
        // Back to the first value for the figures that follow.
        const input = document.querySelector(control) as HTMLInputElement | HTMLSelectElement;
        input.value = values[0];
        input.dispatchEvent(new Event("change"));
        return out.slice(1);
      },
      { control, values, runs },
    );
    return summary(times);
  };

  // A change until the view is complete, for parts drawn in the tasks after the first frame (the
  // journal's rows below the first screen, the results view's long curve): "complete" when
  // `selector` matches `count` elements, laid out; "painted" two frames later, when the frame that
  // drew them has been rasterised (the second frame waits for it). Each run starts on a quiet page.
  const measureComplete = async (
    route: string,
    control: string,
    values: readonly [string, string],
    selector: string,
    count: number,
  ) => {
    await openView(route, control);
    return collectComplete(control, values, selector, count);
  };
  const collectComplete = async (
    control: string,
    values: readonly [string, string],
    selector: string,
    count: number,
  ) => {
    const times = await page.evaluate(
      async ({ control, values, selector, count, runs }) => {
        const frame = () =>
          new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
        const quiet = async () => {
          // Two frames in a row less than 40 ms apart: nothing is left to rasterise. A loaded
          // machine may never get there: after 5 s the run starts anyway.
          const start = performance.now();
          for (let previous = await frame(); previous - start < 5000;) {
            const now = await frame();
            if (now - previous < 40) return;
            previous = now;
          }
        };
        const drawn = () =>
          new Promise<void>((resolve, reject) => {
            const start = performance.now();
            const check = () => {
              if (document.querySelectorAll(selector).length >= count) resolve();
              else if (performance.now() - start > 30_000)
                reject(new Error(`${selector}: not drawn after 30 s`));
              else setTimeout(check, 0);
            };
            check();
          });
        const complete: number[] = [];
        const painted: number[] = [];
        for (let i = 0; i < runs + 1; i++) {
          await quiet();
          performance.mark(`qel-change-${i}`);
          const t0 = performance.now();
          const input = document.querySelector(control) as HTMLInputElement | HTMLSelectElement;
          input.value = values[i % 2] as string;
          input.dispatchEvent(new Event("change"));
          await drawn();
          void document.body.offsetHeight;
          complete.push(performance.now() - t0);
          await frame();
          painted.push((await frame()) - t0);
        }
        const input = document.querySelector(control) as HTMLInputElement | HTMLSelectElement;
        input.value = values[0];
        input.dispatchEvent(new Event("change"));
        return { complete: complete.slice(1), painted: painted.slice(1) };
      },
      { control, values, selector, count, runs: Math.min(runs, 7) },
    );
    return { complete: summary(times.complete), painted: summary(times.painted) };
  };
  // The same runs under a trace of the browser's own events, which shows when the frame with the
  // change was rasterised and put on screen (a page script cannot see that): from the change's
  // mark to the activation of the layer tree committed with it, all its tiles rasterised
  // (`rastered`), and to the end of the next draw and swap of the display compositor (`shown`).
  // Beside them the thread time (CPU, which moves less with the machine's load) of the frame task
  // that ran the change, laid out, painted and committed it (`main_cpu`), and of its tiles'
  // rasterisation (`raster_cpu`). Tracing itself adds a little to each.
  const measureShown = async (
    route: string,
    control: string,
    values: readonly [string, string],
    selector: string,
    count: number,
  ) => {
    await openView(route, control);
    type TraceEvent = {
      name: string;
      ph: string;
      ts: number;
      dur?: number;
      tdur?: number;
      tid: number;
      args?: Record<string, unknown>;
    };
    const cdp = await page.context().newCDPSession(page);
    const events: TraceEvent[] = [];
    cdp.on("Tracing.dataCollected", (event) => events.push(...(event.value as unknown as TraceEvent[])));
    const complete = new Promise<void>((resolve) => cdp.once("Tracing.tracingComplete", () => resolve()));
    await cdp.send("Tracing.start", {
      categories: "blink.user_timing,benchmark,viz,disabled-by-default-devtools.timeline",
      transferMode: "ReportEvents",
    });
    await collectComplete(control, values, selector, count);
    await cdp.send("Tracing.end");
    await complete;
    await cdp.detach();
    events.sort((a, b) => a.ts - b.ts);
    const figures = {
      rastered: [] as number[],
      shown: [] as number[],
      main_cpu: [] as number[],
      raster_cpu: [] as number[],
    };
    for (const mark of events) {
      // Run 0 warms up, as in the other figures.
      if (!mark.name.startsWith("qel-change-") || mark.name === "qel-change-0") continue;
      const frameTask = events.find(
        (e) =>
          e.name === "ProxyMain::BeginMainFrame" &&
          e.ph === "X" &&
          e.tid === mark.tid &&
          e.ts <= mark.ts &&
          e.ts + (e.dur ?? 0) >= mark.ts,
      );
      const rasterised = (e: TraceEvent) => e.name === "RasterTask" && e.ts > mark.ts;
      const activation = events.find(
        (e) =>
          e.name === "LayerTreeHostImpl::ActivateSyncTree" &&
          e.ts > mark.ts &&
          events.some((r) => rasterised(r) && r.ts < e.ts),
      );
      if (frameTask === undefined || activation === undefined)
        throw new Error(`${mark.name}: frame not found in the trace`);
      const draw = events.find(
        (e) => e.name === "Display::DrawAndSwap" && e.ph === "X" && e.ts > activation.ts,
      );
      let raster = 0;
      for (const e of events) if (rasterised(e) && e.ts < activation.ts) raster += e.tdur ?? 0;
      figures.rastered.push((activation.ts - mark.ts) / 1000);
      if (draw !== undefined) figures.shown.push((draw.ts + (draw.dur ?? 0) - mark.ts) / 1000);
      figures.main_cpu.push((frameTask.tdur ?? NaN) / 1000);
      figures.raster_cpu.push(raster / 1000);
    }
    return Object.fromEntries(Object.entries(figures).map(([kind, times]) => [kind, summary(times)]));
  };
  const pushComplete = (name: string, figures: Record<string, { best: number; median: number }>) => {
    for (const [kind, summary] of Object.entries(figures)) {
      out.push(`import_${name}_${kind}_${tag}_median ${summary.median.toFixed(2)} ms`);
      out.push(`import_${name}_${kind}_${tag}_best ${summary.best.toFixed(2)} ms`);
    }
  };

  if (!onlyResults) {
    const journal = await measure("journal", "#reset-dates");
    // Rows below the first screen follow the first frame.
    await page.waitForFunction(() => document.querySelectorAll("#page-body tbody tr").length === 300);
    const rows = await page.locator("#page-body tbody tr").count();
    process.stderr.write(`journal rows drawn: ${rows}\n`);
    out.push(`import_journal_redraw_${tag}_median ${journal.median.toFixed(2)} ms`);
    out.push(`import_journal_redraw_${tag}_best ${journal.best.toFixed(2)} ms`);
    const journalKind = await measureChange("journal", "#journal-kind", ["close", "all"]);
    out.push(`import_journal_kind_change_${tag}_median ${journalKind.median.toFixed(2)} ms`);
    out.push(`import_journal_kind_change_${tag}_best ${journalKind.best.toFixed(2)} ms`);
    pushComplete(
      "journal_kind_change_all_rows",
      await measureComplete("journal", "#journal-kind", ["close", "all"], "#page-body tbody tr", rows),
    );
    const journalSearch = await measureChange("journal", "#journal-kind", ["close", "all"], "eur");
    out.push(`import_journal_kind_change_searching_${tag}_median ${journalSearch.median.toFixed(2)} ms`);
    out.push(`import_journal_kind_change_searching_${tag}_best ${journalSearch.best.toFixed(2)} ms`);
  }
  const results = await measure("analytics", "#reset-dates");
  out.push(`import_results_redraw_${tag}_median ${results.median.toFixed(2)} ms`);
  out.push(`import_results_redraw_${tag}_best ${results.best.toFixed(2)} ms`);
  const resultsPeriod = await measureChange("analytics", "#date-from", ["2020-03-01", ""]);
  out.push(`import_results_period_change_${tag}_median ${resultsPeriod.median.toFixed(2)} ms`);
  out.push(`import_results_period_change_${tag}_best ${resultsPeriod.best.toFixed(2)} ms`);
  pushComplete(
    "results_period_change_curve",
    await measureComplete(
      "analytics",
      "#date-from",
      ["2020-03-01", ""],
      "svg.equity-chart polygon[points]",
      1,
    ),
  );
  pushComplete(
    "results_period_change_curve",
    await measureShown("analytics", "#date-from", ["2020-03-01", ""], "svg.equity-chart polygon[points]", 1),
  );

  // Results view: a breakdown change redraws its table from the figures already computed.
  const breakdown = await measureChange("analytics", "#breakdown-choice", ["weekday", "strategy"]);
  out.push(`import_results_breakdown_change_${tag}_median ${breakdown.median.toFixed(2)} ms`);
  out.push(`import_results_breakdown_change_${tag}_best ${breakdown.best.toFixed(2)} ms`);

  // Results view with the same trades split over two accounts of one currency: "Tous les
  // comptes" gathers both (all the trades), an account shows its half. A scope's operations are
  // ordered once (while the page is idle after the first drawing, or at the first choice of the
  // scope; import_figures_timeline_* times that); later draws reuse that order. The account
  // line (its name kept from when the view waited for the store) is the choice of the stored
  // account back from "Tous les comptes": a draw of half the trades. Another account is drawn
  // the same way, at once, while its selection is stored.
  const split = benchWorkspace(count);
  const first = split.accounts[0] as (typeof split.accounts)[number];
  const secondId = "5e2d8c41-7a3b-4c9e-8f1d-2b6a9c0e4d73";
  split.accounts.push({ ...first, id: secondId, name: "Compte swing" });
  split.trades = split.trades.map((t, i) =>
    i % 2 === 1 ? { ...t, accountId: secondId, id: t.id.replace(first.id, secondId) } : t,
  );
  await writeStoredRecord(page, split);
  await openView("analytics", "#account-switch");
  // The view orders the other scopes' operations while the page is idle after drawing.
  await page.waitForTimeout(3000);
  const scope = await page.evaluate(
    async ({ runs, account }) => {
      const select = () => document.querySelector("#account-switch") as HTMLSelectElement;
      const line = () => document.querySelector(".scope-line")?.textContent ?? "";
      const all: number[] = [];
      const commitAndDraw: number[] = [];
      for (let i = 0; i < runs + 1; i++) {
        // To every account of the currency: no commit, drawn at once.
        let t0 = performance.now();
        select().value = "all:EUR";
        select().dispatchEvent(new Event("change"));
        void document.body.offsetHeight;
        all.push(performance.now() - t0);
        // Back to the stored account: drawn at once.
        const before = line();
        t0 = performance.now();
        select().value = account;
        select().dispatchEvent(new Event("change"));
        await new Promise<void>((resolve) => {
          const check = () => (line() !== before ? resolve() : setTimeout(check, 0));
          check();
        });
        void document.body.offsetHeight;
        commitAndDraw.push(performance.now() - t0);
      }
      return { all, commitAndDraw };
    },
    { runs: Math.min(runs, 7), account: first.id },
  );
  out.push(`import_results_all_accounts_first_after_idle_${tag} ${(scope.all[0] as number).toFixed(2)} ms`);
  const allAccounts = summary(scope.all.slice(1));
  out.push(`import_results_all_accounts_change_${tag}_median ${allAccounts.median.toFixed(2)} ms`);
  out.push(`import_results_all_accounts_change_${tag}_best ${allAccounts.best.toFixed(2)} ms`);
  const committed = summary(scope.commitAndDraw.slice(1));
  out.push(`import_results_account_change_with_commit_${tag}_median ${committed.median.toFixed(2)} ms`);
} finally {
  await browser.close();
  await server.close();
}
process.stdout.write(out.join("\n") + "\n");
