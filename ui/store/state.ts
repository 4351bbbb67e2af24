// The application's one state value, { workspace, view }, and its one channel: every change is a
// named pure edit handed to dispatch, which checks it, stores the workspace when (and only when)
// the edit changed it, replaces the value and tells the listeners what it was and what it is.
// Whoever shows the state listens; nobody calls a view to redraw it.
import {
  type Currency,
  MSG_CAPACITY,
  MSG_COMMIT_BUSY,
  MSG_COMMIT_CAPACITY,
  MSG_COMMIT_INVALID,
  MSG_NOT_READY,
  type Workspace,
  emptyWorkspace,
  saveWorkspace,
  workspaceProblem,
} from "./workspace";

export type JournalKind = "all" | "close" | "entry" | "cash";

/** Choices of the results view that are not figures. */
export interface ResultsChoices {
  /** A breakdown id of the figures walk. */
  breakdown: string;
  /** The breakdown table's sort column; "" keeps the walk's order. */
  sort: string;
  descending: boolean;
  curve: "realised" | "balance";
  /** YYYY-MM of the calendar; empty: the month of the period's latest operation. */
  month: string;
}

/** What the trader chose on screen: kept for the life of the page, never stored. */
export interface ViewState {
  periodFrom: string;
  periodTo: string;
  journalSearch: string;
  journalKind: JournalKind;
  /** The journal's tag filter; empty for every operation. */
  journalTag: string;
  /** The account chosen in the toolbar while its selection is being stored; "" otherwise. */
  pendingAccount: string;
  /** The results view's scope: a currency for every account in it; empty for the selected account. */
  allOf: Currency | "";
  results: ResultsChoices;
  /** The time zone the trader reads times in; "" for the desktop's own (./reading-clock.ts). */
  readingClock: string;
}

export interface State {
  readonly workspace: Workspace;
  readonly view: ViewState;
}

/** A named pure change of the state: `apply` gives the next value (or the same one for no change)
 * and throws an Error carrying the message to show when the change is refused. */
export interface Edit {
  readonly name: string;
  apply(state: State): State;
}

/** What a listener is told: the value before the edit and the value now current. */
export interface Change {
  readonly before: State;
  readonly after: State;
}

export type Listener = (change: Change) => void;

export function initialView(): ViewState {
  return {
    periodFrom: "",
    periodTo: "",
    journalSearch: "",
    journalKind: "all",
    journalTag: "",
    pendingAccount: "",
    allOf: "",
    results: { breakdown: "symbol", sort: "", descending: true, curve: "realised", month: "" },
    readingClock: "",
  };
}

let state: State = { workspace: emptyWorkspace(), view: initialView() };
/** True once the start-up load succeeded; until then no workspace change is written. */
let storageReady = false;
let writing = false;
const listeners = new Set<Listener>();

export function getState(): State {
  return state;
}

export function isStorageReady(): boolean {
  return storageReady;
}

/** Start-up only: the loaded workspace becomes current and writes are allowed. */
export function markStorageReady(loaded: Workspace): void {
  state = { ...state, workspace: loaded };
  storageReady = true;
}

/** Adds a listener of changes; the returned function removes it. */
export function subscribe(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * A listener that throws neither stops the others nor undoes the change (the value is stored):
 * its error is raised again outside dispatch, where the page reports it.
 */
function replace(after: State): void {
  const change: Change = { before: state, after };
  state = after;
  for (const listener of Array.from(listeners)) {
    try {
      listener(change);
    } catch (error) {
      setTimeout(() => {
        throw error;
      }, 0);
    }
  }
}

/** Refuses a workspace that the next start would refuse, with the message to show. */
function checkWritable(workspace: Workspace): void {
  if (!storageReady) throw new Error(MSG_NOT_READY);
  if (writing) throw new Error(MSG_COMMIT_BUSY);
  const problem = workspaceProblem(workspace);
  if (problem === MSG_CAPACITY) throw new Error(MSG_COMMIT_CAPACITY);
  if (problem !== null) throw new Error(MSG_COMMIT_INVALID);
}

/**
 * The view once a workspace write is done: the fields the edit set, over what was chosen on screen
 * while it was written.
 */
function viewAfterWrite(before: ViewState, edited: ViewState, current: ViewState): ViewState {
  if (edited === before) return current;
  if (current === before) return edited;
  const out: Record<string, unknown> = { ...current };
  for (const [key, value] of Object.entries(edited)) {
    if (!Object.is(value, (before as unknown as Record<string, unknown>)[key])) out[key] = value;
  }
  return out as unknown as ViewState;
}

/**
 * The only way the state changes. A change of the view alone is applied and told at once, before
 * dispatch returns. A change of the workspace is refused before the start-up load succeeded, when
 * the next start would refuse it, or while another is being written (it was built from the value
 * before that write, whose change it would drop); otherwise it becomes current only once it is
 * stored, and the listeners are told before the returned promise settles. What was chosen on
 * screen while the workspace was written is kept, but for the view fields the edit set itself.
 */
export async function dispatch(edit: Edit): Promise<void> {
  const before = state;
  const next = edit.apply(before);
  if (next.workspace === before.workspace) {
    if (next.view !== before.view) replace(next);
    return;
  }
  checkWritable(next.workspace);
  writing = true;
  try {
    await saveWorkspace(next.workspace);
  } finally {
    writing = false;
  }
  replace({ workspace: next.workspace, view: viewAfterWrite(before.view, next.view, state.view) });
}
