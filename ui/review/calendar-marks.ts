// What the results calendar marks on a day: a written page of the daily journal (or one holding
// screenshots only), a limit reached.
import { escapeHtml } from "../shell/helpers";
import { imageDays } from "../media/image-days";
import { breachSentence } from "./limit-text";
import { brokenDays, pageDays } from "./standing";

export interface DayMarks {
  /** Classes to add to the day's cell ("" or starting with a space). */
  classes: string;
  /** Small marks shown in the cell, each with its words for screen readers. */
  html: string;
  /** Words for the cell's title, after its own. */
  words: string;
}

/** A reader of the marks of the month's days for the accounts shown. */
export function calendarMarks(accountIds: readonly string[]): (day: string) => DayMarks {
  const pages = pageDays();
  const pictured = imageDays();
  const broken = brokenDays(accountIds);
  return (day) => {
    const written = pages.has(day);
    const page = written || pictured.has(day);
    const breach = broken.get(day);
    let classes = "";
    let html = "";
    const words: string[] = [];
    if (page) {
      classes += " has-page";
      html += '<span class="day-mark page-mark" aria-hidden="true">✎</span>';
      words.push(written ? "page du journal écrite" : "page du journal avec des captures d’écran");
    }
    if (breach) {
      const sentence = breachSentence(breach.breaches);
      classes += " broke-limit";
      html += `<span class="day-mark limit-mark" aria-hidden="true" title="${escapeHtml(sentence)}">!</span>`;
      words.push(sentence.toLocaleLowerCase("fr-FR"));
    }
    if (words.length) html += `<span class="visually-hidden">${escapeHtml(words.join(", "))}</span>`;
    return { classes, html, words: words.join(", ") };
  };
}
