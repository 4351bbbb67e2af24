// The breakdowns of "Mes résultats", one descriptor each: its id, its label and note as the view
// shows them, and the key of an operation. The figures' timeline computes every key once, the
// walk tallies them, the view and the export list the breakdowns in this order. A new breakdown
// is one more entry here.
import type { FiguresInput } from "./figures";
import { R_REACHED_BANDS, R_REACHED_UNKNOWN, rReachedBand } from "./excursion";
import { excursionOf } from "./excursion-service";

/** What a key may read of one operation besides the trade itself. */
export interface OperationFacts {
  trade: FiguresInput;
  /** The close time as a number (YYYYMMDDhhmmss); NaN when the time is unreadable. */
  timeKey: number;
  /** Day of the week of the close, 0 = Monday; 7 when the time is unreadable. */
  weekday: number;
  /** Seconds from open to close; NaN when unknown. */
  holding: number;
}

interface Described {
  id: string;
  label: string;
  /** The sentence above the table, on how its lines add up. */
  note: string;
}

/** Keys from a fixed list of names, listed in that order before any sort. */
export interface FixedBreakdown extends Described {
  kind: "fixed";
  names: readonly string[];
  /** Index in `names`. */
  key(op: OperationFacts): number;
}

/** Keys named by the operations, listed in order of first appearance. */
export interface OpenBreakdown extends Described {
  kind: "open";
  key(op: OperationFacts): string;
}

/** The instrument: keys of the statistics' own order (already one per operation). */
export interface InstrumentBreakdown extends Described {
  kind: "instrument";
}

/** Several keys per operation, which counts under each (its lines may add up to more than the
 * total); `none` for an operation without any. Left out of the figures when no operation has one. */
export interface ListBreakdown extends Described {
  kind: "list";
  none: string;
  /** When the keys are known in advance: listed in this order, `none` last; else by first appearance. */
  names?: readonly string[];
  keys(op: OperationFacts): readonly string[];
}

export type Breakdown = FixedBreakdown | OpenBreakdown | InstrumentBreakdown | ListBreakdown;

export const SIDE_NAMES = ["Achat", "Vente", "Sans sens"] as const;
export const WEEKDAY_NAMES = [
  "Lundi",
  "Mardi",
  "Mercredi",
  "Jeudi",
  "Vendredi",
  "Samedi",
  "Dimanche",
] as const;
export const UNREADABLE_TIME = "Heure illisible";
export const NO_STRATEGY = "Non renseignée";
export const NO_MOOD = "Non renseigné";
export const NO_TAG = "Sans étiquette";
export const UNKNOWN_HOLDING = "Durée inconnue";
export const NO_PLAYBOOK = "Sans playbook";
export const NO_MISTAKE = "Sans erreur";
/** Upper bounds in seconds (exclusive) of the holding-time bands, with their names. */
export const HOLDING_BANDS: ReadonlyArray<readonly [number, string]> = [
  [5 * 60, "Moins de 5 min"],
  [60 * 60, "5 à 60 min"],
  [4 * 3600, "1 à 4 h"],
  [24 * 3600, "4 à 24 h"],
  [7 * 86400, "1 à 7 jours"],
  [Infinity, "7 jours et plus"],
];

const ONE_LINE =
  "Chaque opération compte dans une seule ligne : les lignes s’additionnent au total de la période.";
const REPORT_CLOCK = "Jour et heure de la clôture dans l’horloge du rapport, sans conversion de fuseau.";

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/** Distinct non-empty tags, trimmed, in their order. */
export function tagList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const tag of value) {
    const text = textOf(tag);
    if (text !== "" && !out.includes(text)) out.push(text);
  }
  return out;
}

/** No key: shared, so that operations without tags allocate nothing. */
const NONE: readonly string[] = Object.freeze([]);

/** Each band of "R atteint" as the one key of an operation (none: unknown). */
const R_REACHED_KEYS: readonly (readonly string[])[] = R_REACHED_BANDS.map((band) =>
  Object.freeze([band[1]]),
);

function holdingBand(seconds: number): number {
  for (let b = 0; b < HOLDING_BANDS.length; b++)
    if (seconds < (HOLDING_BANDS[b] as readonly [number, string])[0]) return b;
  return HOLDING_BANDS.length - 1;
}

export const BREAKDOWNS = [
  { id: "symbol", label: "Instrument", note: ONE_LINE, kind: "instrument" },
  {
    id: "side",
    label: "Sens (achat / vente)",
    note: ONE_LINE,
    kind: "fixed",
    names: SIDE_NAMES,
    key: ({ trade }) => (trade.side === "buy" ? 0 : trade.side === "sell" ? 1 : 2),
  },
  {
    id: "weekday",
    label: "Jour de clôture",
    note: REPORT_CLOCK,
    kind: "fixed",
    names: [...WEEKDAY_NAMES, UNREADABLE_TIME],
    key: (op) => op.weekday,
  },
  {
    id: "hour",
    label: "Heure de clôture",
    note: REPORT_CLOCK,
    kind: "fixed",
    names: [...Array.from({ length: 24 }, (_, h) => `${String(h).padStart(2, "0")} h`), UNREADABLE_TIME],
    key: ({ timeKey, weekday }) => {
      const h = timeKey === timeKey ? Math.floor(timeKey / 1e4) % 100 : 24;
      return weekday === 7 || h > 23 ? 24 : h;
    },
  },
  {
    id: "strategy",
    label: "Stratégie",
    note: ONE_LINE,
    kind: "open",
    key: ({ trade }) => textOf(trade.strategy) || NO_STRATEGY,
  },
  {
    id: "mood",
    label: "État d’esprit",
    note: ONE_LINE,
    kind: "open",
    key: ({ trade }) => textOf(trade.emotion) || NO_MOOD,
  },
  {
    id: "holding",
    label: "Durée de détention",
    note: "Durée de l’ouverture à la clôture, quand le rapport donne les deux.",
    kind: "fixed",
    names: [...HOLDING_BANDS.map((band) => band[1]), UNKNOWN_HOLDING],
    key: ({ holding }) => (holding === holding ? holdingBand(holding) : HOLDING_BANDS.length),
  },
  {
    id: "tag",
    label: "Étiquette",
    note: "Une opération compte sous chacune de ses étiquettes : les lignes peuvent dépasser le total.",
    kind: "list",
    none: NO_TAG,
    keys: ({ trade }) => (trade.tags === undefined ? NONE : tagList(trade.tags)),
  },
  {
    id: "playbook",
    label: "Playbook",
    note: ONE_LINE,
    kind: "open",
    key: ({ trade }) => textOf(trade.playbook) || NO_PLAYBOOK,
  },
  {
    id: "mistake",
    label: "Erreur",
    note: "Une opération compte sous chacune de ses erreurs : les lignes peuvent dépasser le total.",
    kind: "list",
    none: NO_MISTAKE,
    keys: ({ trade }) => (trade.mistakes === undefined ? NONE : tagList(trade.mistakes)),
  },
  {
    id: "r-reached",
    label: "R atteint",
    note: "Meilleur mouvement en faveur de l’opération (MFE) en R, mesuré sur l’historique importé quand il couvre l’opération et que son stop ou son risque prévu est connu. Chaque opération compte dans une seule ligne.",
    // A list of one key: the breakdown is offered only once some close has its R measured.
    kind: "list",
    none: R_REACHED_UNKNOWN,
    names: R_REACHED_BANDS.map((band) => band[1]),
    keys: ({ trade }) => R_REACHED_KEYS[rReachedBand(excursionOf(trade.id)?.favourableR)] ?? NONE,
  },
] as const satisfies readonly Breakdown[];

export type BreakdownId = (typeof BREAKDOWNS)[number]["id"];

export const BREAKDOWN_IDS: readonly BreakdownId[] = BREAKDOWNS.map((b) => b.id);

/** The descriptor of an id (the first breakdown for an unknown one). */
export function breakdownOf(id: string): Breakdown {
  return BREAKDOWNS.find((b) => b.id === id) ?? BREAKDOWNS[0];
}
