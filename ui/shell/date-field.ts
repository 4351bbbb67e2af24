// The date field of every view: a text field typed dd/mm/yyyy digit by digit, and a French
// calendar (weeks from Monday) to pick a day with the pointer or the keyboard. Native date inputs
// are not used: the engine draws their picker in the process's own locale and closes it under a
// redraw badly (the window stops answering).
//
// It is a custom element, <qel-date-field>, so that views keep writing markup: its `value` is
// YYYY-MM-DD (or YYYY-MM-DDTHH:MM:SS with mode="datetime"), "" when empty, and it sends a bubbling
// "change" event when the trader commits another value (Enter, leaving the field, a picked day).
// Attributes: value, mode, label (accessible name), max (last day that can be chosen),
// open-month (YYYY-MM shown when the field is empty), hint (title of the text field).
import {
  type DateMode,
  addDays,
  addMonths,
  caretAfterDigits,
  countDigits,
  displayValue,
  localToday,
  monthTitle,
  monthWeeks,
  parseTyped,
  placeholderFor,
  shapeTyped,
  spokenDate,
  WEEKDAY_NAMES,
  WEEKDAY_SHORT,
} from "./date-text";
import { escapeHtml, showToast } from "./helpers";

export const TAG = "qel-date-field";

const CALENDAR_ICON =
  '<svg viewBox="0 0 24 24" width="17" height="17" fill="none" stroke="currentColor" stroke-width="1.6" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">' +
  '<path d="M4 5h16v15H4z M4 10h16 M8 3v4 M16 3v4"/></svg>';

export function msgAfterMax(max: string): string {
  return `Choisis une date jusqu’au ${displayValue(max, "date")}.`;
}

/** Markup of a date field, for views that build their part of the page as markup. */
export function dateFieldHtml(options: {
  id: string;
  label: string;
  value: string;
  mode?: DateMode;
  max?: string;
  openMonth?: string;
  hint?: string;
  name?: string;
}): string {
  const attr = (name: string, value: string | undefined) => (value ? ` ${name}="${escapeHtml(value)}"` : "");
  return (
    `<${TAG} id="${escapeHtml(options.id)}"${attr("label", options.label)}${attr("value", options.value)}` +
    `${attr("mode", options.mode === "datetime" ? "datetime" : "")}${attr("max", options.max)}` +
    `${attr("open-month", options.openMonth)}${attr("hint", options.hint)}${attr("name", options.name)}></${TAG}>`
  );
}

/**
 * Focus kept across a redraw: a change handler that draws the view again replaces the field and
 * whatever had the focus. The element with the same id gets it back, with its caret.
 */
function dispatchKeepingFocus(target: HTMLElement, event: Event): void {
  const active = document.activeElement as HTMLElement | null;
  const id = active?.id ?? "";
  const caret = active instanceof HTMLInputElement ? active.selectionStart : null;
  target.dispatchEvent(event);
  if (id === "" || (document.activeElement && document.activeElement !== document.body)) return;
  const again = document.getElementById(id);
  if (!again || again === active) return;
  again.focus();
  if (again instanceof HTMLInputElement && caret !== null) again.setSelectionRange(caret, caret);
}

const Base: typeof HTMLElement =
  typeof HTMLElement === "undefined" ? (class {} as unknown as typeof HTMLElement) : HTMLElement;

export class DateField extends Base {
  static observedAttributes = ["value", "label", "max", "hint"];

  #value = "";
  #built = false;
  #text!: HTMLInputElement;
  #toggle!: HTMLButtonElement;
  #popup!: HTMLElement;
  /** The day that has the keyboard focus in the calendar, YYYY-MM-DD. */
  #cursor = "";
  #closeOutside = (event: Event) => {
    if (!this.contains(event.target as Node)) this.close(false);
  };

  get mode(): DateMode {
    return this.getAttribute("mode") === "datetime" ? "datetime" : "date";
  }

  get value(): string {
    return this.#value;
  }

  /** Sets the value without a change event; an unreadable value empties the field. */
  set value(value: string) {
    this.#value = displayValue(value, this.mode) === "" ? "" : value;
    if (this.#built) this.#showValue();
  }

  /** The text field, where the focus goes. */
  get input(): HTMLInputElement | null {
    return this.#built ? this.#text : null;
  }

  connectedCallback(): void {
    if (this.#built) return;
    this.#built = true;
    this.#value = "";
    const start = this.getAttribute("value") ?? "";
    this.classList.add("date-field");
    const inputId = this.id ? `${this.id}-text` : "";
    this.innerHTML =
      `<input type="text" class="date-text" inputmode="numeric" autocomplete="off" spellcheck="false"` +
      `${inputId ? ` id="${escapeHtml(inputId)}"` : ""} placeholder="${placeholderFor(this.mode)}"` +
      ` maxlength="${this.mode === "date" ? 10 : 19}" aria-keyshortcuts="Alt+ArrowDown">` +
      // Out of the Tab order, so that Tab goes from one field to the next; the keyboard opens
      // the calendar with Alt+Down from the text field.
      `<button type="button" class="date-toggle" tabindex="-1" aria-label="Ouvrir le calendrier" aria-haspopup="dialog" aria-expanded="false">${CALENDAR_ICON}</button>` +
      `<div class="date-popup" role="dialog" aria-label="Choisir une date" hidden></div>`;
    this.#text = this.querySelector("input") as HTMLInputElement;
    this.#toggle = this.querySelector("button") as HTMLButtonElement;
    this.#popup = this.querySelector(".date-popup") as HTMLElement;
    this.#labelChanged();
    this.value = start;
    this.#wire();
  }

  disconnectedCallback(): void {
    document.removeEventListener("pointerdown", this.#closeOutside, true);
  }

  attributeChangedCallback(name: string): void {
    if (!this.#built) return;
    if (name === "value") this.value = this.getAttribute("value") ?? "";
    else this.#labelChanged();
  }

  #labelChanged(): void {
    const label = this.getAttribute("label") ?? "";
    if (label) this.#text.setAttribute("aria-label", label);
    const hint = this.getAttribute("hint");
    if (hint) this.#text.title = hint;
    else this.#text.removeAttribute("title");
    this.#popup.setAttribute("aria-label", label ? `Choisir une date : ${label}` : "Choisir une date");
  }

  #showValue(): void {
    this.#text.value = displayValue(this.#value, this.mode);
    this.#text.removeAttribute("aria-invalid");
  }

  #wire(): void {
    const text = this.#text;
    text.addEventListener("input", (event) => {
      const kind = (event as InputEvent).inputType ?? "insertText";
      // Deleting keeps the text as it stands, so that a separator can be removed.
      if (!kind.startsWith("insert")) return;
      const caret = text.selectionStart ?? text.value.length;
      const atEnd = caret === text.value.length;
      const digits = countDigits(text.value.slice(0, caret));
      const shaped = shapeTyped(text.value, this.mode);
      if (shaped === text.value) return;
      text.value = shaped;
      const at = atEnd ? shaped.length : caretAfterDigits(shaped, digits);
      text.setSelectionRange(at, at);
    });
    // The inner field's own change event would reach the views as if it were this field's.
    text.addEventListener("change", (event) => event.stopPropagation());
    text.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        // Inside a form, Enter submits it, and the form's handler commits the field first.
        if (!text.form) this.commitText();
      } else if (event.key === "ArrowDown" && (event.altKey || text.value === "")) {
        event.preventDefault();
        this.open();
      }
    });
    // Decided once the focus has landed: moving between the field's own parts is no leaving, and
    // a view drawn again by the change gives the focus back by id.
    this.addEventListener("focusout", () => {
      setTimeout(() => {
        if (!this.isConnected || this.contains(document.activeElement)) return;
        this.close(false);
        if (this.#text.value !== displayValue(this.#value, this.mode)) this.commitText();
      }, 0);
    });
    this.#toggle.addEventListener("click", () => (this.#popup.hidden ? this.open() : this.close(true)));
    this.#popup.addEventListener("keydown", (event) => this.#popupKey(event));
    this.#popup.addEventListener("click", (event) => {
      const button = (event.target as Element).closest<HTMLButtonElement>("button");
      if (!button) return;
      if (button.dataset.day) {
        if (button.getAttribute("aria-disabled") !== "true") this.#pick(button.dataset.day);
      } else if (button.dataset.move) {
        this.#cursor = addMonths(this.#cursor, Number(button.dataset.move));
        this.#drawMonth(false);
      } else if (button.dataset.action === "today") {
        this.#pick(localToday());
      } else if (button.dataset.action === "clear") {
        this.#commit("");
        this.close(true);
      }
    });
  }

  /** Reads the typed text; a text that is no date keeps the last value and says why. */
  commitText(): boolean {
    const parsed = parseTyped(this.#text.value, this.mode);
    if (!parsed.ok) {
      this.#text.setAttribute("aria-invalid", "true");
      showToast(parsed.error, "error");
      return false;
    }
    const max = this.getAttribute("max") ?? "";
    if (max !== "" && parsed.value !== "" && parsed.value.slice(0, 10) > max) {
      this.#text.setAttribute("aria-invalid", "true");
      showToast(msgAfterMax(max), "error");
      return false;
    }
    this.#commit(parsed.value);
    return true;
  }

  #commit(value: string): void {
    const changed = value !== this.#value;
    this.#value = value;
    this.#showValue();
    if (changed) dispatchKeepingFocus(this, new Event("change", { bubbles: true }));
  }

  #pick(day: string): void {
    const max = this.getAttribute("max") ?? "";
    if (max !== "" && day > max) return;
    this.close(true);
    if (this.mode === "date") {
      this.#commit(day);
      return;
    }
    // A day picked for a date and time keeps the time already there; without one the trader
    // types it next, the caret waiting after the date.
    const typedTime = this.#text.value.trim().split(/\s+/)[1] ?? "";
    const time = /^\d{4}-\d{2}-\d{2}T(.+)$/.exec(this.#value)?.[1];
    if (typedTime !== "") {
      this.#text.value = `${displayValue(day, "date")} ${typedTime}`;
      this.commitText();
    } else if (time) {
      this.#commit(`${day}T${time}`);
    } else {
      this.#text.value = `${displayValue(day, "date")} `;
      this.#text.setSelectionRange(this.#text.value.length, this.#text.value.length);
    }
  }

  get expanded(): boolean {
    return this.#built && !this.#popup.hidden;
  }

  open(): void {
    if (!this.#built || !this.#popup.hidden) return;
    const typed = parseTyped(this.#text.value, this.mode);
    const shown = typed.ok && typed.value !== "" ? typed.value : this.#value;
    const openMonth = this.getAttribute("open-month") ?? "";
    this.#cursor =
      shown !== "" ? shown.slice(0, 10) : /^\d{4}-\d{2}$/.test(openMonth) ? `${openMonth}-01` : localToday();
    this.#popup.hidden = false;
    this.#toggle.setAttribute("aria-expanded", "true");
    this.#drawMonth(true);
    document.addEventListener("pointerdown", this.#closeOutside, true);
  }

  /** Closes the calendar; `refocus` gives the focus back to the text field. */
  close(refocus: boolean): void {
    if (!this.#built || this.#popup.hidden) return;
    this.#popup.hidden = true;
    this.#popup.innerHTML = "";
    this.#toggle.setAttribute("aria-expanded", "false");
    document.removeEventListener("pointerdown", this.#closeOutside, true);
    if (refocus) this.#text.focus();
  }

  #drawMonth(focusDay: boolean): void {
    if (!this.#popup.firstChild) this.#popup.innerHTML = this.#popupFrame();
    const month = this.#cursor.slice(0, 7);
    const today = localToday();
    const typed = parseTyped(this.#text.value, this.mode);
    const selected = (typed.ok && typed.value !== "" ? typed.value : this.#value).slice(0, 10);
    const max = this.getAttribute("max") ?? "";
    const rows = monthWeeks(month)
      .map((week) => {
        const cells = week
          .map((day) => {
            if (day === "") return '<td role="gridcell"></td>';
            const off = max !== "" && day > max;
            const attrs =
              ` data-day="${day}" tabindex="${day === this.#cursor ? 0 : -1}" aria-label="${spokenDate(day)}"` +
              (day === today ? ' aria-current="date"' : "") +
              (off ? ' aria-disabled="true"' : "");
            return `<td role="gridcell" aria-selected="${day === selected}"><button type="button" class="date-day"${attrs}>${Number(day.slice(8))}</button></td>`;
          })
          .join("");
        return `<tr>${cells}</tr>`;
      })
      .join("");
    const title = this.#popup.querySelector(".date-month") as HTMLElement;
    title.textContent = monthTitle(month);
    (this.#popup.querySelector("tbody") as HTMLElement).innerHTML = rows;
    if (focusDay) this.#focusCursor();
  }

  /** The calendar's frame, made once per opening: only the title and the days change. */
  #popupFrame(): string {
    const head = WEEKDAY_SHORT.map((d, i) => `<th scope="col" abbr="${WEEKDAY_NAMES[i]}">${d}</th>`).join("");
    const titleId = `${this.id || "date"}-month`;
    return (
      `<div class="date-popup-head"><button type="button" class="date-move" data-move="-1" aria-label="Mois précédent">‹</button>` +
      `<strong class="date-month" id="${escapeHtml(titleId)}" aria-live="polite"></strong>` +
      `<button type="button" class="date-move" data-move="1" aria-label="Mois suivant">›</button></div>` +
      `<table role="grid" aria-labelledby="${escapeHtml(titleId)}"><thead><tr>${head}</tr></thead><tbody></tbody></table>` +
      `<div class="date-popup-foot"><button type="button" data-action="today">Aujourd’hui</button>` +
      `<button type="button" data-action="clear">Effacer</button></div>`
    );
  }

  #focusCursor(): void {
    this.#popup.querySelector<HTMLButtonElement>(`button[data-day="${this.#cursor}"]`)?.focus();
  }

  #popupKey(event: KeyboardEvent): void {
    if (event.key === "Escape") {
      // The calendar only: a dialog around the field stays open.
      event.preventDefault();
      event.stopPropagation();
      this.close(true);
      return;
    }
    const onDay = (event.target as HTMLElement).dataset?.day !== undefined;
    if (!onDay) return;
    const moves: Record<string, () => string> = {
      ArrowLeft: () => addDays(this.#cursor, -1),
      ArrowRight: () => addDays(this.#cursor, 1),
      ArrowUp: () => addDays(this.#cursor, -7),
      ArrowDown: () => addDays(this.#cursor, 7),
      PageUp: () => addMonths(this.#cursor, event.shiftKey ? -12 : -1),
      PageDown: () => addMonths(this.#cursor, event.shiftKey ? 12 : 1),
      Home: () => addDays(this.#cursor, -((new Date(`${this.#cursor}T00:00:00Z`).getUTCDay() + 6) % 7)),
      End: () => addDays(this.#cursor, 6 - ((new Date(`${this.#cursor}T00:00:00Z`).getUTCDay() + 6) % 7)),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    const next = move();
    const sameMonth = next.slice(0, 7) === this.#cursor.slice(0, 7);
    this.#cursor = next;
    if (sameMonth) {
      for (const button of this.#popup.querySelectorAll<HTMLButtonElement>("button[data-day]")) {
        button.tabIndex = button.dataset.day === next ? 0 : -1;
      }
      this.#focusCursor();
    } else {
      this.#drawMonth(true);
    }
  }
}

/** Registers the element once; views that draw a date field call it (idempotent). */
export function defineDateField(): void {
  if (typeof customElements === "undefined" || customElements.get(TAG)) return;
  customElements.define(TAG, DateField);
}

defineDateField();
