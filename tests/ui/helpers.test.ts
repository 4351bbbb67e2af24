// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import {
  buttonHtml,
  countLabel,
  nounFor,
  emptyStateHtml,
  escapeHtml,
  formatMoney,
  formatNumber,
  iconSvg,
  linkButtonHtml,
  metricHtml,
  openDialog,
  showToast,
} from "../../ui/shell/helpers";

const NNBSP = "\u202f";
const NBSP = "\u00a0";

describe("escapeHtml", () => {
  test.each<[unknown, string]>([
    [null, ""],
    [undefined, ""],
    [0, "0"],
    [false, "false"],
    [`<img src=x onerror="alert('x')">&`, "&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;"],
    ["&amp;", "&amp;amp;"],
  ])("%j", (value, expected) => {
    expect(escapeHtml(value)).toBe(expected);
  });
});

describe("formatters", () => {
  test.each<[unknown, number | undefined, string]>([
    [1234.5, undefined, `1${NNBSP}234,50`],
    [-1234567.891, 1, `-1${NNBSP}234${NNBSP}567,9`],
    [0.5, 0, "1"],
    [-0.001, 2, "0,00"],
    [null, 2, "—"],
    [undefined, 2, "—"],
    [NaN, 2, "—"],
    [Infinity, 2, "—"],
    ["12", 2, "—"],
  ])("formatNumber(%j, %j)", (value, digits, expected) => {
    expect(formatNumber(value, digits)).toBe(expected);
  });

  test.each<[unknown, string | undefined, string]>([
    [1234.5, undefined, `1${NNBSP}234,50${NBSP}€`],
    [-12.345, "USD", `-12,35${NBSP}$US`],
    [1234.5, "JPY", `1${NNBSP}234,5${NBSP}JPY`],
    [1000, "JPY", `1${NNBSP}000${NBSP}JPY`],
    [NaN, "EUR", "—"],
    [null, "EUR", "—"],
  ])("formatMoney(%j, %j)", (value, currency, expected) => {
    expect(formatMoney(value, currency)).toBe(expected);
  });
});

describe("markup helpers", () => {
  test("iconSvg draws the named path and falls back to chart", () => {
    expect(iconSvg("check")).toContain('<path d="m5 12 4 4L19 6"/>');
    expect(iconSvg("nope")).toBe(iconSvg("chart"));
    expect(iconSvg("toString")).toBe(iconSvg("chart"));
    expect(iconSvg("home")).toMatch(
      /viewBox="0 0 24 24" width="19" height="19" fill="none" stroke="currentColor" stroke-width="1.6"/,
    );
  });

  test("labels and values are escaped everywhere", () => {
    const payload = '<script>alert("x")</script>';
    for (const markup of [
      buttonHtml(payload, "b", true, "download"),
      linkButtonHtml("journal", payload),
      metricHtml(payload, payload, payload, "positive"),
      emptyStateHtml(payload, payload),
    ]) {
      document.body.innerHTML = markup;
      expect(document.querySelector("script")).toBeNull();
      expect(document.body.textContent).toContain(payload);
    }
    expect(buttonHtml("Go", "go", true)).toBe(
      '<button type="button" class="button primary" id="go">Go</button>',
    );
    expect(linkButtonHtml("journal", "Voir")).toMatch(/^<a class="button" href="#journal">Voir <svg/);
  });
});

describe("toasts and dialog", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test("toasts stack in order, hold plain text and leave after 6.5 s", () => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="toasts"></div>';
    showToast("<b>un</b>");
    vi.advanceTimersByTime(1000);
    showToast("deux", "error");
    const toasts = () => Array.from(document.querySelectorAll("#toasts .toast"));
    expect(toasts().map((t) => [t.className, t.textContent])).toEqual([
      ["toast success", "<b>un</b>"],
      ["toast error", "deux"],
    ]);
    expect(document.querySelector("#toasts b")).toBeNull();
    vi.advanceTimersByTime(5499);
    expect(toasts()).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(toasts().map((t) => t.textContent)).toEqual(["deux"]);
    vi.advanceTimersByTime(1000);
    expect(toasts()).toHaveLength(0);
  });

  test("the dialog closes from its button and its backdrop, never from its content", () => {
    document.body.innerHTML = '<dialog id="dialog"></dialog>';
    const dialog = openDialog('<p id="inside">Contenu</p>');
    const box = { left: 100, right: 500, top: 100, bottom: 400 };
    vi.spyOn(dialog, "getBoundingClientRect").mockReturnValue({
      ...box,
      x: 100,
      y: 100,
      width: 400,
      height: 300,
      toJSON: () => box,
    });
    const click = (target: Element, clientX: number, clientY: number) =>
      target.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX, clientY }));

    expect(dialog.open).toBe(true);
    click(dialog.querySelector("#inside")!, 20, 20); // content, whatever its point
    click(dialog, 300, 200); // the dialog's own padding
    expect(dialog.open).toBe(true);
    click(dialog, 20, 20); // the backdrop
    expect(dialog.open).toBe(false);

    openDialog("<p>Encore</p>");
    expect(dialog.querySelectorAll(".dialog-close")).toHaveLength(1);
    expect(dialog.querySelector(".dialog-close")?.getAttribute("aria-label")).toBe("Fermer");
    (dialog.querySelector(".dialog-close") as HTMLButtonElement).click();
    expect(dialog.open).toBe(false);
  });

  test.each<[string, (dialog: HTMLDialogElement) => void]>([
    ["its button", (d) => (d.querySelector(".dialog-close") as HTMLButtonElement).click()],
    ["its caller", (d) => d.close()],
    ["Échap", (d) => d.dispatchEvent(new Event("cancel")) && d.close()],
  ])("closed by %s, the dialog lets its content go", (_, close) => {
    document.body.innerHTML = '<dialog id="dialog"></dialog>';
    const dialog = openDialog('<h2>Titre</h2><input name="kept" value="avant">');
    close(dialog);
    expect(dialog.open).toBe(false);
    expect(dialog.childElementCount).toBe(0);
    expect(dialog.hasAttribute("aria-labelledby")).toBe(false);
  });

  test("a caller reads its fields as it closes, and a dialog opened at once keeps its content", () => {
    document.body.innerHTML = '<dialog id="dialog"></dialog>';
    const first = openDialog('<form><input name="amount" value="12,5"><button id="ok">OK</button></form>');
    let read = "";
    first.querySelector("#ok")?.addEventListener("click", (event) => {
      event.preventDefault();
      const field = first.querySelector<HTMLInputElement>('input[name="amount"]') as HTMLInputElement;
      first.close();
      read = field.value;
      openDialog("<h2>Suivante</h2>");
    });
    (first.querySelector("#ok") as HTMLButtonElement).click();
    expect(read).toBe("12,5");
    expect(first.open).toBe(true);
    expect(first.querySelector("h2")?.textContent).toBe("Suivante");
  });
});

test.each([
  [0, "0 opération"],
  [1, "1 opération"],
  [2, "2 opérations"],
  [1234, "1\u202f234 opérations"],
])("countLabel(%d) agrees the noun: %s", (count, text) => {
  expect(countLabel(count, "opération", "opérations")).toBe(text);
});

test("nounFor: singular below 2 (fractions too), plural from 2 and for an unknown count", () => {
  expect([0.15, 1.99, 2, Number.NaN, null].map((n) => nounFor(n, "lot", "lots"))).toEqual([
    "lot",
    "lot",
    "lots",
    "lots",
    "lots",
  ]);
});
