// Plain text of an HTML table cell: scripts and styles removed, tags turned into spaces, character
// references decoded once, white space collapsed.

function isSpaceCode(c: number): boolean {
  return c === 32 || (c >= 9 && c <= 13);
}

/** Removes `<name ...>…</name>` elements (any case); an element left open runs to the end. */
function removeElements(markup: string, name: string): string {
  const lowered = markup.toLowerCase();
  if (lowered.length !== markup.length) return removeElementsSlow(markup, name);
  const open = "<" + name;
  const close = "</" + name;
  let out = "";
  let at = 0;
  while (at < markup.length) {
    let start = lowered.indexOf(open, at);
    while (start >= 0) {
      const next = lowered.charCodeAt(start + open.length);
      if (Number.isNaN(next) || next === 62 || next === 47 || isSpaceCode(next)) break;
      start = lowered.indexOf(open, start + 1);
    }
    if (start < 0) {
      out += markup.slice(at);
      break;
    }
    out += markup.slice(at, start);
    const closing = lowered.indexOf(close, start + open.length);
    if (closing < 0) break;
    const gt = lowered.indexOf(">", closing);
    if (gt < 0) break;
    at = gt + 1;
  }
  return out;
}

/** Same as removeElements for texts whose lower-case form changes length (rare scripts). */
function removeElementsSlow(markup: string, name: string): string {
  let out = "";
  let at = 0;
  const n = name.length;
  const matches = (i: number, word: string): boolean => {
    for (let k = 0; k < word.length; k++) {
      const c = markup.charCodeAt(i + k);
      const lc = c >= 65 && c <= 90 ? c + 32 : c;
      if (lc !== word.charCodeAt(k)) return false;
    }
    return true;
  };
  while (at < markup.length) {
    let start = -1;
    for (let i = markup.indexOf("<", at); i >= 0; i = markup.indexOf("<", i + 1)) {
      if (matches(i + 1, name)) {
        const next = markup.charCodeAt(i + 1 + n);
        if (Number.isNaN(next) || next === 62 || next === 47 || isSpaceCode(next)) {
          start = i;
          break;
        }
      }
    }
    if (start < 0) {
      out += markup.slice(at);
      break;
    }
    out += markup.slice(at, start);
    let closing = -1;
    for (let i = markup.indexOf("<", start + 1); i >= 0; i = markup.indexOf("<", i + 1)) {
      if (markup[i + 1] === "/" && matches(i + 2, name)) {
        closing = i;
        break;
      }
    }
    if (closing < 0) break;
    const gt = markup.indexOf(">", closing);
    if (gt < 0) break;
    at = gt + 1;
  }
  return out;
}

/** Replaces every tag by one space. A `<` that opens no tag stays as text. */
function replaceTags(markup: string): string {
  if (markup.indexOf("<") < 0) return markup;
  let out = "";
  let at = 0;
  let closable = true;
  while (at < markup.length) {
    const lt = markup.indexOf("<", at);
    if (lt < 0 || !closable) {
      out += markup.slice(at);
      break;
    }
    const next = markup.charCodeAt(lt + 1);
    const opensTag =
      (next >= 65 && next <= 90) || (next >= 97 && next <= 122) || next === 47 || next === 33 || next === 63;
    if (!opensTag) {
      out += markup.slice(at, lt + 1);
      at = lt + 1;
      continue;
    }
    const gt = markup.indexOf(">", lt + 1);
    if (gt < 0) {
      closable = false;
      continue;
    }
    out += markup.slice(at, lt) + " ";
    at = gt + 1;
  }
  return out;
}

const NAMED_REFERENCES: Record<string, string> = {
  nbsp: " ",
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
};

/** Decodes numeric references and the six named ones, in a single pass (never twice). */
function decodeReferences(text: string): string {
  if (text.indexOf("&") < 0) return text;
  let out = "";
  let at = 0;
  while (at < text.length) {
    const amp = text.indexOf("&", at);
    if (amp < 0) {
      out += text.slice(at);
      break;
    }
    out += text.slice(at, amp);
    let i = amp + 1;
    let replaced: string | null = null;
    if (text[i] === "#") {
      i++;
      const hex = text[i] === "x" || text[i] === "X";
      if (hex) i++;
      let value = 0;
      let digits = 0;
      while (i < text.length) {
        const c = text.charCodeAt(i);
        const d = hex
          ? c >= 48 && c <= 57
            ? c - 48
            : c >= 97 && c <= 102
              ? c - 87
              : c >= 65 && c <= 70
                ? c - 55
                : -1
          : c >= 48 && c <= 57
            ? c - 48
            : -1;
        if (d < 0) break;
        if (value <= 0x10ffff) value = value * (hex ? 16 : 10) + d;
        digits++;
        i++;
      }
      if (digits > 0 && text[i] === ";") {
        replaced = value <= 0x10ffff ? String.fromCodePoint(value) : "";
        i++;
      }
    } else {
      let j = i;
      while (j < text.length && j - i < 5) {
        const c = text.charCodeAt(j);
        if (!((c >= 97 && c <= 122) || (c >= 65 && c <= 90))) break;
        j++;
      }
      if (text[j] === ";") {
        const name = text.slice(i, j).toLowerCase();
        if (Object.hasOwn(NAMED_REFERENCES, name)) {
          replaced = NAMED_REFERENCES[name] ?? null;
          i = j + 1;
        }
      }
    }
    if (replaced === null) {
      out += "&";
      at = amp + 1;
    } else {
      out += replaced;
      at = i;
    }
  }
  return out;
}

/** Plain text of a table cell's markup. */
export function cleanCellText(markup: string): string {
  let text = markup;
  if (text.indexOf("<") >= 0) {
    text = removeElements(text, "script");
    text = removeElements(text, "style");
    text = replaceTags(text);
  }
  text = decodeReferences(text);
  return isCollapsed(text) ? text : text.replace(/\s+/gu, " ").trim();
}

/** True when the text has no white space to collapse or trim (plain ASCII, single inner spaces). */
function isCollapsed(text: string): boolean {
  let previousSpace = true; // a leading space needs trimming
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 32) {
      if (previousSpace) return false;
      previousSpace = true;
    } else if (c < 32 || c >= 127) {
      return false;
    } else {
      previousSpace = false;
    }
  }
  return !previousSpace || text.length === 0;
}
