// The currency a MetaTrader report states in its head ("Currency: USD" in MT4, "(USD, …)" after
// the account number in MT5), compared with the account's before anything is read: amounts are
// never relabelled from one currency to another.

/** How much of the file's start is read: the head comes before the first table. */
export const HEAD_BYTES = 64 * 1024;

const LABELLED = /\b(?:Currency|Devise|Währung|Valuta|Divisa|Moneda|Moeda|Waluta|Валюта)\s*:\s*([A-Z]{3})\b/;
const AFTER_ACCOUNT = /\b\d{3,}(?:\s|&nbsp;|&#160;)*\(\s*([A-Z]{3})\s*(?:,|&nbsp;|\))/;

/** The report's currency from the text of its head, or null when it states none. */
export function reportCurrency(head: string): string | null {
  const text = head.replace(/<[^>]*>/g, " ");
  return LABELLED.exec(text)?.[1] ?? AFTER_ACCOUNT.exec(text)?.[1] ?? null;
}

/** The text of a file's first bytes: UTF-16 when it starts with its byte-order mark, else UTF-8. */
export async function headText(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.slice(0, HEAD_BYTES).arrayBuffer());
  const encoding =
    bytes[0] === 0xff && bytes[1] === 0xfe
      ? "utf-16le"
      : bytes[0] === 0xfe && bytes[1] === 0xff
        ? "utf-16be"
        : "utf-8";
  return new TextDecoder(encoding).decode(bytes);
}

export function msgCurrencyMismatch(report: string, accountName: string, account: string): string {
  return `Ce rapport est tenu en ${report}, le compte « ${accountName} » en ${account} : importe-le dans un compte en ${report} (ou crée-en un dans « Comptes & imports »).`;
}

/** Throws with the message to show when a report's head states another currency than the account's. */
export function refuseOtherCurrency(head: string, account: { name: string; currency: string }): void {
  const stated = reportCurrency(head);
  if (stated !== null && stated !== account.currency.toUpperCase()) {
    throw new Error(msgCurrencyMismatch(stated, account.name, account.currency));
  }
}

/**
 * The same check on a file's first bytes, before it is read. A workbook's first bytes are zipped:
 * its head comes with the reading's result, and is checked there.
 */
export async function checkReportCurrency(
  file: Blob,
  account: { name: string; currency: string },
): Promise<void> {
  refuseOtherCurrency(await headText(file), account);
}
