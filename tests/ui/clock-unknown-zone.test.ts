// @vitest-environment happy-dom
// A journal restored on a system that lacks one of its zones: kept, read as reported, said once.
import { beforeEach, describe, expect, test } from "vitest";
import { tellUnknownClocks } from "../../ui/shell/clock-notice";
import { serverClockLabel } from "../../ui/shell/clock-field";
import { backupText } from "../../ui/store/backup";
import { type Account, emptyWorkspace, validateWorkspace } from "../../ui/store/workspace";
import { REPORT_CLOCK_MARK, clockMark, readingMark } from "../../ui/trades/clock-names";
import { timeReading } from "../../ui/trades/clock";

const account = (id: string, name: string, serverClock?: string): Account => ({
  id,
  name,
  broker: "",
  currency: "EUR",
  type: "real",
  initialBalance: null,
  ...(serverClock === undefined ? {} : { serverClock }),
});

const toasts = () => [...document.querySelectorAll("#toasts .toast")].map((t) => t.textContent);

beforeEach(() => {
  document.body.innerHTML = '<div id="toasts"></div>';
});

describe("a server clock this system does not know", () => {
  test("a backup naming it restores with the value kept", () => {
    const written = {
      ...emptyWorkspace(),
      accounts: [account("a", "Réel", "Mars/Olympus")],
      selectedAccount: "a",
    };
    const restored = validateWorkspace(JSON.parse(backupText(written)));
    expect(restored.accounts[0]?.serverClock).toBe("Mars/Olympus");
  });

  test("its times are read as the report writes them, and the screens say so", () => {
    const reading = timeReading("Mars/Olympus", "Europe/Paris");
    expect(reading.text("2025-06-06 23:30:00")).toBe("2025-06-06 23:30:00");
    expect(clockMark([account("a", "Réel", "Mars/Olympus")], "Europe/Paris")).toBe(REPORT_CLOCK_MARK);
    expect(clockMark([account("a", "Réel", "UTC")], "Europe/Paris")).toBe(readingMark("Europe/Paris"));
    expect(serverClockLabel("Mars/Olympus")).toBe("Inconnue (fuseau « Mars/Olympus » inconnu de ce système)");
    expect(serverClockLabel("Asia/Dubai")).toBe("Asia/Dubai");
  });

  test("the trader is told once per account and clock", () => {
    const first = [account("a", "Réel", "Mars/Olympus"), account("b", "Démo", "UTC"), account("c", "Sans")];
    tellUnknownClocks(first);
    expect(toasts()).toEqual([
      "Le fuseau horaire de l’heure du serveur du compte « Réel » (Mars/Olympus) est inconnu de ce système : ses heures sont montrées à l’heure du rapport. La valeur est conservée ; corrige-la dans « Comptes & imports ».",
    ]);
    // The same accounts again (another edit), then one more unknown zone.
    tellUnknownClocks([...first]);
    expect(toasts()).toHaveLength(1);
    tellUnknownClocks([...first, account("d", "Prop", "Venus/Maxwell"), account("e", "Prop 2", "Io/Loki")]);
    expect(toasts()).toHaveLength(2);
    expect(toasts()[1]).toBe(
      "Les fuseaux horaires de l’heure du serveur des comptes « Prop » (Venus/Maxwell), « Prop 2 » (Io/Loki) sont inconnus de ce système : leurs heures sont montrées à l’heure du rapport. La valeur est conservée ; corrige-la dans « Comptes & imports ».",
    );
  });
});
