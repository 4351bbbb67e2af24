import "fake-indexeddb/auto";
import { describe, expect, test } from "vitest";
import {
  MSG_MISTAKE_TAKEN,
  MSG_PLAYBOOK_NAME_EMPTY,
  MSG_PLAYBOOK_NAME_TAKEN,
  MSG_RULES_TOO_MANY,
  addMistake,
  convertStrategies,
  createPlaybook,
  deletePlaybook,
  planStrategyConversion,
  removeMistake,
  renameMistake,
  saveDayPage,
  setAccountLimits,
  updatePlaybook,
} from "../../ui/store/review-edits";
import { DEFAULT_MISTAKES, dayPageOf, limitsOf, mistakesOf, playbooksOf } from "../../ui/store/review-record";
import { type Edit, initialView } from "../../ui/store/state";
import { type Workspace, validateWorkspace } from "../../ui/store/workspace";
import { recordOf, valueOfRecord } from "../../ui/store/record";
import { isAnnotated } from "../../ui/store/edits";
import { mistakeOutcomes, playbookOutcomes } from "../../ui/review/outcomes";
import { searchDayPages } from "../../ui/review/day-search";
import { figuresTimeline, periodFigures } from "../../ui/trades/figures";
import { makeTrade, oneAccountWorkspace } from "./fixtures/trades";

function apply(workspace: Workspace, ...edits: Edit[]): Workspace {
  let state = { workspace, view: initialView() };
  for (const edit of edits) state = edit.apply(state);
  return state.workspace;
}

const breakout = { name: "Cassure", rules: ["Tendance H1", "Stop sous le creux"] };

describe("older journals and backups", () => {
  test("a record without any review field loads, with the common mistakes offered", () => {
    const old = validateWorkspace(
      JSON.parse(JSON.stringify(oneAccountWorkspace([makeTrade({ ticket: "1" })]))),
    );
    expect(playbooksOf(old)).toEqual([]);
    expect(mistakesOf(old)).toEqual([
      "Entrée anticipée",
      "Stop déplacé",
      "Sortie précipitée",
      "Taille trop grande",
      "Revenge trade",
      "Hors plan",
    ]);
    expect(dayPageOf(old, "2026-01-05")).toBeNull();
    expect(limitsOf(old.accounts[0] as never)).toBeNull();
  });

  test("review fields of another shape are read as absent instead of refusing the journal", () => {
    const odd = {
      ...oneAccountWorkspace([
        { ...makeTrade({ ticket: "1" }), playbook: 4, mistakes: "Stop déplacé" } as never,
      ]),
      playbooks: [{ name: "" }, { name: "Cassure", rules: "x" }, "texte", { name: "cassure", rules: [] }],
      days: {
        "2026-01-05": "page",
        "pas une date": { plan: "x" },
        "2026-01-06": { plan: "Plan", tags: [1, " news "] },
      },
    };
    odd.accounts[0] = { ...odd.accounts[0], limits: { dailyLoss: -5, maxDrawdown: "500" } } as never;
    const loaded = validateWorkspace(odd);
    expect(playbooksOf(loaded)).toEqual([{ name: "Cassure", rules: [] }]);
    expect(dayPageOf(loaded, "2026-01-05")).toBeNull();
    expect(dayPageOf(loaded, "2026-01-06")).toEqual({ plan: "Plan", review: "", mood: "", tags: ["news"] });
    expect(limitsOf(loaded.accounts[0] as never)).toBeNull();
    expect(playbookOutcomes(loaded.trades, playbooksOf(loaded))).toEqual([]);
  });

  test("the review fields come back whole from the stored record and from a JSON backup", () => {
    const ws = apply(
      oneAccountWorkspace([
        {
          ...makeTrade({ ticket: "1" }),
          playbook: "Cassure",
          rulesFollowed: ["Tendance H1"],
          mistakes: ["Hors plan"],
        },
        makeTrade({ ticket: "2" }),
      ]),
      createPlaybook(breakout.name, breakout.rules),
      saveDayPage("2026-01-05", { plan: "Attendre le retest", review: "", mood: "Bonne", tags: ["sommeil"] }),
      setAccountLimits("acc", {
        dailyLoss: 500,
        maxDrawdown: 1000,
        drawdownMode: "trailing",
        profitTarget: null,
        minTradingDays: 4,
      }),
    );
    for (const back of [valueOfRecord(structuredClone(recordOf(ws))), JSON.parse(JSON.stringify(ws))])
      expect(validateWorkspace(back)).toEqual(ws);
  });
});

describe("playbooks", () => {
  const base = oneAccountWorkspace([
    { ...makeTrade({ ticket: "1" }), playbook: "Cassure", rulesFollowed: ["Tendance H1"] },
    makeTrade({ ticket: "2" }),
  ]);

  test("names are required and unique whatever the letter case; rules are cleaned", () => {
    const ws = apply(base, createPlaybook("  Cassure  ", ["  Tendance H1 ", "", "tendance h1", "Stop"]));
    expect(playbooksOf(ws)).toEqual([{ name: "Cassure", rules: ["Tendance H1", "Stop"] }]);
    expect(() => apply(ws, createPlaybook("CASSURE", []))).toThrow(MSG_PLAYBOOK_NAME_TAKEN);
    expect(() => apply(ws, createPlaybook("   ", []))).toThrow(MSG_PLAYBOOK_NAME_EMPTY);
    expect(() =>
      apply(
        ws,
        createPlaybook(
          "Range",
          Array.from({ length: 31 }, (_, i) => `r${i}`),
        ),
      ),
    ).toThrow(MSG_RULES_TOO_MANY);
  });

  test("renaming carries the linked operations along; deleting unlinks them", () => {
    const ws = apply(base, createPlaybook("Cassure", breakout.rules), createPlaybook("Range", []));
    expect(() => apply(ws, updatePlaybook("Cassure", "range", []))).toThrow(MSG_PLAYBOOK_NAME_TAKEN);
    const renamed = apply(ws, updatePlaybook("Cassure", "Cassure H1", breakout.rules));
    expect(renamed.trades[0]).toMatchObject({ playbook: "Cassure H1", rulesFollowed: ["Tendance H1"] });
    // The operation without a playbook is the same object: nothing else is copied.
    expect(renamed.trades[1]).toBe(ws.trades[1]);
    const deleted = apply(renamed, deletePlaybook("Cassure H1"));
    expect(playbooksOf(deleted).map((p) => p.name)).toEqual(["Range"]);
    expect(deleted.trades[0]).not.toHaveProperty("playbook");
    expect(deleted.trades[0]).not.toHaveProperty("rulesFollowed");
  });

  test("typed strategies become one playbook each, linking their operations; strategies stay", () => {
    const ws = apply(
      oneAccountWorkspace([
        makeTrade({ ticket: "1", strategy: "Retest" }),
        makeTrade({ ticket: "2", strategy: " retest " }),
        makeTrade({ ticket: "3", strategy: "Cassure" }),
        makeTrade({ ticket: "4", strategy: "" }),
        { ...makeTrade({ ticket: "5", strategy: "News" }), playbook: "Cassure" },
      ]),
      createPlaybook("cassure", []),
    );
    expect(planStrategyConversion(ws)).toEqual({ created: ["Retest"], linked: 3 });
    const done = apply(ws, convertStrategies());
    expect(playbooksOf(done).map((p) => p.name)).toEqual(["cassure", "Retest"]);
    expect(done.trades.map((t) => [t.strategy, t.playbook])).toEqual([
      ["Retest", "Retest"],
      [" retest ", "Retest"],
      ["Cassure", "cassure"],
      ["", undefined],
      ["News", "Cassure"],
    ]);
    expect(planStrategyConversion(done)).toEqual({ created: [], linked: 0 });
  });

  test("results: every rule ticked against one left unticked, closes counted, entry costs in the net", () => {
    const playbooks = [breakout, { name: "Sans règle", rules: [] }, { name: "Jamais utilisé", rules: ["x"] }];
    const all = ["Tendance H1", "Stop sous le creux"];
    const trades = [
      { ...makeTrade({ ticket: "1", net: 120 }), playbook: "Cassure", rulesFollowed: all },
      {
        ...makeTrade({ ticket: "2", net: -40 }),
        playbook: "Cassure",
        rulesFollowed: [...all, "ancienne règle"],
      },
      { ...makeTrade({ ticket: "3", net: -90 }), playbook: "Cassure", rulesFollowed: ["Tendance H1"] },
      { ...makeTrade({ ticket: "4", net: -3, kind: "entry" }), playbook: "Cassure", rulesFollowed: [] },
      { ...makeTrade({ ticket: "5", net: 15 }), playbook: "Sans règle" },
      { ...makeTrade({ ticket: "6", net: 1000, kind: "cash" }), playbook: "Cassure" },
      makeTrade({ ticket: "7", net: 50 }),
    ];
    expect(playbookOutcomes(trades, playbooks)).toEqual([
      {
        name: "Cassure",
        rules: 2,
        followed: { count: 2, net: 80, wins: 1 },
        broken: { count: 1, net: -93, wins: 0 },
      },
      {
        name: "Sans règle",
        rules: 0,
        followed: { count: 1, net: 15, wins: 1 },
        broken: { count: 0, net: 0, wins: 0 },
      },
    ]);
  });
});

describe("mistakes", () => {
  const base = oneAccountWorkspace([
    { ...makeTrade({ ticket: "1", net: -80 }), mistakes: ["Stop déplacé", "Hors plan"] },
    { ...makeTrade({ ticket: "2", net: 30 }), mistakes: ["Hors plan"] },
    makeTrade({ ticket: "3", net: 10 }),
  ]);

  test("the list starts from the common ones; a new one is added once", () => {
    const ws = apply(base, addMistake(" Trade sans stop "));
    expect(mistakesOf(ws)).toEqual([...DEFAULT_MISTAKES, "Trade sans stop"]);
    expect(() => apply(ws, addMistake("trade SANS stop"))).toThrow(MSG_MISTAKE_TAKEN);
  });

  test("renaming and removing follow on the operations", () => {
    const renamed = apply(base, renameMistake("Hors plan", "Hors de mon plan"));
    expect(renamed.trades.map((t) => t.mistakes)).toEqual([
      ["Stop déplacé", "Hors de mon plan"],
      ["Hors de mon plan"],
      undefined,
    ]);
    expect(mistakesOf(renamed)).toContain("Hors de mon plan");
    expect(() => apply(base, renameMistake("Hors plan", "stop déplacé"))).toThrow(MSG_MISTAKE_TAKEN);
    const removed = apply(renamed, removeMistake("Hors de mon plan"));
    expect(removed.trades.map((t) => t.mistakes)).toEqual([["Stop déplacé"], undefined, undefined]);
    expect(removed.trades[1]).not.toHaveProperty("mistakes");
    expect(mistakesOf(removed)).not.toContain("Hors de mon plan");
  });

  test("cost of each mistake: the net of the operations that carry it, costliest first", () => {
    // A restored operation may carry a name with spaces around it, or something else than a name.
    const odd = [
      { ...makeTrade({ ticket: "8", net: -5 }), mistakes: [" Hors plan "] },
      { ...makeTrade({ ticket: "9", net: -7 }), mistakes: [4, ""] },
    ];
    expect(mistakeOutcomes(odd as never, [])).toEqual([{ name: "Hors plan", count: 1, net: -5 }]);
    expect(mistakeOutcomes(base.trades, mistakesOf(base))).toEqual([
      { name: "Stop déplacé", count: 1, net: -80 },
      { name: "Hors plan", count: 2, net: -50 },
    ]);
  });

  test("an operation with a playbook or a mistake counts as annotated (undoing its import asks first)", () => {
    expect(isAnnotated(base.trades[0] as never)).toBe(true);
    expect(isAnnotated({ ...makeTrade({ ticket: "9" }), playbook: "Cassure" })).toBe(true);
    expect(isAnnotated(base.trades[2] as never)).toBe(false);
  });

  test("breakdowns by playbook and by mistake in the results' figures", () => {
    const trades = [...base.trades, { ...makeTrade({ ticket: "4", net: 25 }), playbook: "Cassure" }];
    const timeline = figuresTimeline(trades, [{ id: "acc", initialBalance: null }]);
    const f = periodFigures(timeline, 0, timeline.base.length, "", "");
    const lines = (id: "playbook" | "mistake") => f.breakdowns[id]?.map((b) => [b.key, b.count, b.net]);
    expect(lines("playbook")).toEqual([
      ["Sans playbook", 3, -40],
      ["Cassure", 1, 25],
    ]);
    expect(lines("mistake")).toEqual([
      ["Stop déplacé", 1, -80],
      ["Hors plan", 2, -50],
      ["Sans erreur", 2, 35],
    ]);
  });
});

describe("day pages", () => {
  test("a page is written whole; a blank one is removed; a bad date is refused", () => {
    const page = {
      plan: "\nNFP à 14 h 30",
      review: "Patience",
      mood: "Difficile",
      tags: ["stress", " news ", "Stress"],
    };
    const ws = apply(oneAccountWorkspace([]), saveDayPage("2026-01-09", page));
    expect(dayPageOf(ws, "2026-01-09")).toEqual({ ...page, tags: ["stress", "news"] });
    const cleared = apply(ws, saveDayPage("2026-01-09", { plan: "  ", review: "", mood: "", tags: [] }));
    expect(cleared.days).toEqual({});
    expect(() => apply(ws, saveDayPage("__proto__", page))).toThrow();
  });

  test("the journal's search finds a text in plans, reviews, moods and tags, latest day first", () => {
    const ws = apply(
      oneAccountWorkspace([]),
      saveDayPage("2026-01-05", { plan: "Surveiller le retest de 1,0850", review: "", mood: "", tags: [] }),
      saveDayPage("2026-01-07", { plan: "", review: "Trop de RETEST ratés", mood: "", tags: ["news"] }),
      saveDayPage("2026-01-08", { plan: "Rien", review: "", mood: "", tags: ["sommeil"] }),
    );
    expect(searchDayPages(ws, "retest").map((h) => h.day)).toEqual(["2026-01-07", "2026-01-05"]);
    expect(searchDayPages(ws, "SOMMEIL").map((h) => h.day)).toEqual(["2026-01-08"]);
    expect(searchDayPages(ws, "   ")).toEqual([]);
    const long = apply(
      ws,
      saveDayPage("2026-01-09", {
        plan: `${"a".repeat(100)} cible ${"b".repeat(100)}`,
        review: "",
        mood: "",
        tags: [],
      }),
    );
    const excerpt = searchDayPages(long, "cible")[0]?.excerpt ?? "";
    expect(excerpt.startsWith("…") && excerpt.endsWith("…") && excerpt.includes("cible")).toBe(true);
    expect(excerpt.length).toBeLessThan(100);
  });
});

test("limits: set, then none set removes the field", () => {
  const ws = apply(
    oneAccountWorkspace([]),
    setAccountLimits("acc", {
      dailyLoss: 500,
      maxDrawdown: null,
      drawdownMode: "static",
      profitTarget: null,
      minTradingDays: null,
    }),
  );
  expect(limitsOf(ws.accounts[0] as never)).toMatchObject({ dailyLoss: 500, maxDrawdown: null });
  const cleared = apply(
    ws,
    setAccountLimits("acc", {
      dailyLoss: null,
      maxDrawdown: null,
      drawdownMode: "trailing",
      profitTarget: null,
      minTradingDays: null,
    }),
  );
  expect(cleared.accounts[0]).not.toHaveProperty("limits");
});
