// Says once per account and clock that a server clock named by the journal (restored from a
// backup written on another system, most often) is not a time zone this machine knows: the value
// is kept, and that account's times are shown as the report writes them until it is corrected.
import { accountsWithUnknownClock } from "../store/server-clock";
import { getState, subscribe } from "../store/state";
import type { Account } from "../store/workspace";
import { showToast } from "./helpers";

const told = new Set<string>();
let seen: readonly Account[] | null = null;

export function unknownClockNotice(accounts: readonly Pick<Account, "name" | "serverClock">[]): string {
  const named = accounts.map((a) => `« ${a.name} » (${a.serverClock ?? ""})`).join(", ");
  const one = accounts.length === 1;
  return `${one ? "Le fuseau horaire de l’heure du serveur du compte" : "Les fuseaux horaires de l’heure du serveur des comptes"} ${named} ${one ? "est inconnu" : "sont inconnus"} de ce système : ${one ? "ses heures sont montrées" : "leurs heures sont montrées"} à l’heure du rapport. La valeur est conservée ; corrige-la dans « Comptes & imports ».`;
}

/** Tells about the accounts not told yet, once their list changes. */
export function tellUnknownClocks(accounts: readonly Account[] = getState().workspace.accounts): void {
  if (accounts === seen) return;
  seen = accounts;
  const fresh = accountsWithUnknownClock(accounts).filter((a) => !told.has(`${a.id}\n${a.serverClock}`));
  if (fresh.length === 0) return;
  for (const a of fresh) told.add(`${a.id}\n${a.serverClock}`);
  showToast(unknownClockNotice(fresh), "info");
}

/** Tells now about the loaded journal, then after each change (a restore, an edit). */
export function keepTellingUnknownClocks(): void {
  tellUnknownClocks();
  subscribe(() => tellUnknownClocks());
}
