// @vitest-environment happy-dom
import { beforeEach, describe, expect, test, vi } from "vitest";
import { type DateField, dateFieldHtml } from "../../ui/shell/date-field";
import {
  MSG_DATE_INCOMPLETE,
  MSG_DATE_UNKNOWN,
  MSG_TIME_INVALID,
  MSG_TIME_MISSING,
  addMonths,
  caretAfterDigits,
  monthWeeks,
  parseTyped,
  shapeTyped,
  spokenDate,
} from "../../ui/shell/date-text";

describe("typed dates", () => {
  test.each([
    ["15122024", "date", "15/12/2024"],
    ["1512", "date", "15/12/"],
    ["15", "date", "15/"],
    ["1/2/2024", "date", "01/02/2024"],
    ["15.12.2024", "date", "15/12/2024"],
    ["15/12/2024999", "date", "15/12/2024"],
    ["ab1c5", "date", "15/"],
    ["15122024143005", "datetime", "15/12/2024 14:30:05"],
    ["151220241430", "datetime", "15/12/2024 14:30"],
    ["151220249", "datetime", "15/12/2024 9"],
    ["15/12/2024 9:5", "datetime", "15/12/2024 09:5"],
    ["", "date", ""],
  ] as const)("%s (%s) reads %s", (typed, mode, shaped) => {
    expect(shapeTyped(typed, mode)).toBe(shaped);
  });

  test.each([
    ["15/12/2024", "date", { ok: true, value: "2024-12-15" }],
    ["  ", "date", { ok: true, value: "" }],
    ["29/02/2024", "date", { ok: true, value: "2024-02-29" }],
    ["29/02/2023", "date", { ok: false, error: MSG_DATE_UNKNOWN }],
    ["15/13/2024", "date", { ok: false, error: MSG_DATE_UNKNOWN }],
    ["15/12/", "date", { ok: false, error: MSG_DATE_INCOMPLETE }],
    ["15/12/24", "date", { ok: false, error: MSG_DATE_INCOMPLETE }],
    ["15/12/2024 10:00", "date", { ok: false, error: MSG_DATE_INCOMPLETE }],
    ["15/12/2024 14:30", "datetime", { ok: true, value: "2024-12-15T14:30:00" }],
    ["15/12/2024 14:30:05", "datetime", { ok: true, value: "2024-12-15T14:30:05" }],
    ["15/12/2024", "datetime", { ok: false, error: MSG_TIME_MISSING }],
    ["15/12/2024 24:00", "datetime", { ok: false, error: MSG_TIME_INVALID }],
    ["15/12/2024 14", "datetime", { ok: false, error: MSG_TIME_INVALID }],
  ] as const)("%s (%s) parses", (text, mode, expected) => {
    expect(parseTyped(text, mode)).toEqual(expected);
  });

  test("the caret follows the digits typed before it, past a closing separator", () => {
    expect(caretAfterDigits("15/12/2024", 2)).toBe(2);
    expect(caretAfterDigits("15/", 2)).toBe(3);
    expect(caretAfterDigits("15/12/2024", 8)).toBe(10);
  });

  test("months start on Monday and keep their length", () => {
    // December 2024 starts on a Sunday: six blanks, then the 1st in the last column.
    const weeks = monthWeeks("2024-12");
    expect(weeks[0]).toEqual(["", "", "", "", "", "", "2024-12-01"]);
    expect(weeks.at(-1)).toEqual(["2024-12-30", "2024-12-31", "", "", "", "", ""]);
    expect(weeks.flat().filter(Boolean)).toHaveLength(31);
    expect(addMonths("2024-01-31", 1)).toBe("2024-02-29");
    expect(spokenDate("2024-12-01")).toBe("dimanche 1 décembre 2024");
  });
});

function mountField(markup: string): DateField {
  document.body.innerHTML = `<div id="toasts"></div><label>Du ${markup}</label><button id="after">après</button>`;
  return document.querySelector("qel-date-field") as DateField;
}

function typeInto(input: HTMLInputElement, text: string): void {
  for (const ch of text) {
    input.value += ch;
    input.setSelectionRange(input.value.length, input.value.length);
    input.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: ch, bubbles: true }));
  }
}

const key = (target: Element, name: string, init: KeyboardEventInit = {}) =>
  target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...init }));

describe("date field", () => {
  beforeEach(() => {
    document.body.innerHTML = "";
  });

  test("digits typed one by one give a French date, Enter commits it once", () => {
    const field = mountField(dateFieldHtml({ id: "date-from", label: "Début de période", value: "" }));
    const input = field.input as HTMLInputElement;
    expect(input.value).toBe("");
    expect(input.placeholder).toBe("jj/mm/aaaa");
    expect(input.getAttribute("aria-label")).toBe("Début de période");
    const changes: string[] = [];
    field.addEventListener("change", () => changes.push(field.value));
    typeInto(input, "15122024");
    expect(input.value).toBe("15/12/2024");
    key(input, "Enter");
    key(input, "Enter");
    expect(changes).toEqual(["2024-12-15"]);
  });

  test("a text that is no date is refused with its reason and keeps the last value", () => {
    const field = mountField(dateFieldHtml({ id: "d", label: "Date", value: "2024-12-15" }));
    const input = field.input as HTMLInputElement;
    expect(input.value).toBe("15/12/2024");
    const change = vi.fn();
    field.addEventListener("change", change);
    input.value = "31/02/2024";
    key(input, "Enter");
    expect(change).not.toHaveBeenCalled();
    expect(field.value).toBe("2024-12-15");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(document.querySelector(".toast.error")?.textContent).toBe(MSG_DATE_UNKNOWN);
  });

  test("the calendar opens on the month given for an empty field, in French, Monday first", () => {
    const field = mountField(dateFieldHtml({ id: "d", label: "Date", value: "", openMonth: "2016-03" }));
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    const popup = field.querySelector(".date-popup") as HTMLElement;
    expect(popup.hidden).toBe(false);
    expect(popup.querySelector(".date-month")?.textContent).toBe("Mars 2016");
    expect([...popup.querySelectorAll("th")].map((th) => th.textContent)).toEqual([
      "lu",
      "ma",
      "me",
      "je",
      "ve",
      "sa",
      "di",
    ]);
    // 1 March 2016 was a Tuesday.
    expect(popup.querySelector("tbody tr")?.children[1]?.textContent).toBe("1");
    expect(document.activeElement?.getAttribute("data-day")).toBe("2016-03-01");
  });

  test("the keyboard moves through days and months, Enter picks, the focus returns to the text", () => {
    const field = mountField(dateFieldHtml({ id: "d", label: "Date", value: "2024-12-30" }));
    const change = vi.fn();
    field.addEventListener("change", change);
    const input = field.input as HTMLInputElement;
    key(input, "ArrowDown", { altKey: true });
    key(document.activeElement as Element, "ArrowRight");
    key(document.activeElement as Element, "ArrowRight");
    expect(document.activeElement?.getAttribute("data-day")).toBe("2025-01-01");
    expect(field.querySelector(".date-month")?.textContent).toBe("Janvier 2025");
    key(document.activeElement as Element, "PageDown");
    key(document.activeElement as Element, "Home");
    expect(document.activeElement?.getAttribute("data-day")).toBe("2025-01-27");
    (document.activeElement as HTMLButtonElement).click();
    expect(field.value).toBe("2025-01-27");
    expect(input.value).toBe("27/01/2025");
    expect(change).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(input);
    expect(field.expanded).toBe(false);
  });

  test("Escape closes the calendar only: the dialog around it gets no Escape", () => {
    const field = mountField(dateFieldHtml({ id: "d", label: "Date", value: "2024-12-15" }));
    const outer = vi.fn();
    document.body.addEventListener("keydown", outer);
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    key(document.activeElement as Element, "Escape");
    expect(field.expanded).toBe(false);
    expect(outer).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(field.input);
    expect(field.value).toBe("2024-12-15");
  });

  test("a click outside closes the calendar and still reaches its target", () => {
    const field = mountField(dateFieldHtml({ id: "d", label: "Date", value: "" }));
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    const after = document.getElementById("after") as HTMLButtonElement;
    const clicked = vi.fn();
    after.addEventListener("click", clicked);
    after.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    after.click();
    expect(field.expanded).toBe(false);
    expect(clicked).toHaveBeenCalledTimes(1);
  });

  test("days after the last allowed one cannot be picked", () => {
    const field = mountField(
      dateFieldHtml({ id: "d", label: "Date", value: "", max: "2024-12-10", openMonth: "2024-12" }),
    );
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    const late = field.querySelector<HTMLButtonElement>('[data-day="2024-12-11"]') as HTMLButtonElement;
    expect(late.getAttribute("aria-disabled")).toBe("true");
    late.click();
    expect(field.value).toBe("");
    const input = field.input as HTMLInputElement;
    input.value = "11/12/2024";
    key(input, "Enter");
    expect(field.value).toBe("");
    expect(document.querySelector(".toast.error")?.textContent).toBe("Choisis une date jusqu’au 10/12/2024.");
  });

  test("a day picked for a date and time waits for the time, then keeps it on the next pick", () => {
    const field = mountField(
      dateFieldHtml({ id: "d", label: "Clôture", value: "", mode: "datetime", openMonth: "2024-12" }),
    );
    const input = field.input as HTMLInputElement;
    expect(input.placeholder).toBe("jj/mm/aaaa hh:mm");
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    (field.querySelector('[data-day="2024-12-15"]') as HTMLButtonElement).click();
    expect(input.value).toBe("15/12/2024 ");
    expect(field.value).toBe("");
    typeInto(input, "1430");
    expect(input.value).toBe("15/12/2024 14:30");
    // Another day picked before the time is committed keeps the typed time.
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    (field.querySelector('[data-day="2024-12-14"]') as HTMLButtonElement).click();
    expect(field.value).toBe("2024-12-14T14:30:00");
    input.value = "15/12/2024 14:30";
    key(input, "Enter");
    expect(field.value).toBe("2024-12-15T14:30:00");
    (field.querySelector(".date-toggle") as HTMLButtonElement).click();
    (field.querySelector('[data-day="2024-12-16"]') as HTMLButtonElement).click();
    expect(field.value).toBe("2024-12-16T14:30:00");
  });

  test("a change that draws the field again gives the focus back to the new one", () => {
    const markup = dateFieldHtml({ id: "date-to", label: "Fin de période", value: "" });
    const field = mountField(markup);
    field.addEventListener("change", () => {
      const value = field.value;
      document.body.innerHTML = dateFieldHtml({ id: "date-to", label: "Fin de période", value });
    });
    const input = field.input as HTMLInputElement;
    input.focus();
    typeInto(input, "01022025");
    key(input, "Enter");
    const again = document.getElementById("date-to") as DateField;
    expect(again).not.toBe(field);
    expect(again.value).toBe("2025-02-01");
    expect(document.activeElement).toBe(again.input);
  });
});
