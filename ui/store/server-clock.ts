// The clock an account's reports are written in ("Heure du serveur"), an optional field of the
// account: absent while unknown (older records and backups have none). Its check, and the edits
// that set it, alone or with an import of that account.
import type { Edit, State } from "./state";
import type { Account, Workspace } from "./workspace";

/** MetaTrader's usual server clock: UTC+2, UTC+3 while New York keeps summer time (New York's
 * wall clock plus 7 hours all year). Every other clock is an IANA zone name. */
export const NEW_YORK_SERVER = "mt-new-york";

/** Whether the platform knows `zone` as a time zone (an IANA name such as "Europe/Paris"). */
export function isTimeZone(zone: string): boolean {
  if (zone === "" || zone.length > 64) return false;
  let known = zoneNames.get(zone);
  if (known === undefined) {
    try {
      new Intl.DateTimeFormat("en-US", { timeZone: zone });
      known = true;
    } catch {
      known = false;
    }
    // Selectors ask on every read of the state: a formatter made each time would cost more
    // than what they select.
    zoneNames.set(zone, known);
  }
  return known;
}

const zoneNames = new Map<string, boolean>();

/** Whether `clock` names a server clock: the MetaTrader convention or a time zone. */
export function isServerClock(clock: string): boolean {
  return clock === NEW_YORK_SERVER || isTimeZone(clock);
}

/**
 * The field is absent, or a text. A zone this machine's platform does not know (a backup written
 * on another system) is kept as it is, so that the record still loads, and read as unknown.
 */
export function serverClockIsValid(value: unknown): boolean {
  return value === undefined || (typeof value === "string" && value !== "");
}

/** The accounts whose server clock is set but not known here: their times are read as reported. */
export function accountsWithUnknownClock<A extends Pick<Account, "serverClock">>(
  accounts: readonly A[],
): A[] {
  return accounts.filter(
    (a) => a.serverClock !== undefined && a.serverClock !== "" && !isServerClock(a.serverClock),
  );
}

/** The account's server clock; "" when unknown. */
export function serverClockOf(account: Pick<Account, "serverClock"> | undefined): string {
  return account?.serverClock ?? "";
}

export const MSG_CLOCK_INVALID =
  "Ce fuseau horaire est inconnu. Choisis-en un dans la liste ou écris un nom comme Europe/Paris.";

/** The account with `clock` as its server clock ("" forgets it), a copy; the same account when
 * nothing changes. */
export function withServerClock(account: Account, clock: string): Account {
  if (clock !== "" && !isServerClock(clock)) throw new Error(MSG_CLOCK_INVALID);
  if (serverClockOf(account) === clock) return account;
  const copy: Account = { ...account };
  if (clock === "") delete copy.serverClock;
  else copy.serverClock = clock;
  return copy;
}

function onAccount(workspace: Workspace, accountId: string, clock: string): Workspace {
  const accounts = workspace.accounts.map((account) =>
    account.id === accountId ? withServerClock(account, clock) : account,
  );
  return accounts.every((account, i) => account === workspace.accounts[i])
    ? workspace
    : { ...workspace, accounts };
}

/** Sets the account's server clock. Stored times stay as the reports wrote them: this only says
 * how they are read. */
export function setServerClock(accountId: string, clock: string): Edit {
  return {
    name: "setServerClock",
    apply: (state: State) => {
      const workspace = onAccount(state.workspace, accountId, clock);
      return workspace === state.workspace ? state : { ...state, workspace };
    },
  };
}

/**
 * `importing` (an import of the account's report) with the server clock the review settled on.
 * Refused when the account already holds imported operations read in another clock: its times
 * would be two clocks mixed. An account without a clock takes the import's.
 */
export function importInClock(
  importing: Edit,
  accountId: string,
  clock: string,
  message: (known: string) => string,
): Edit {
  return {
    name: importing.name,
    apply: (state: State) => {
      const account = state.workspace.accounts.find((a) => a.id === accountId);
      const known = serverClockOf(account);
      if (clock === "" || known === clock) return importing.apply(state);
      if (known !== "" && state.workspace.trades.some((t) => t.accountId === accountId && t.manual !== true))
        throw new Error(message(known));
      const workspace = onAccount(state.workspace, accountId, clock);
      return importing.apply({ ...state, workspace });
    },
  };
}
