// What a file's first bytes say of its container, before any of it is decoded as text: a zip
// archive (an Open XML workbook is one), or a compound file that Excel writes for a workbook
// saved with a password. Small and free of the zip library, so that every reading can ask.

/** Bytes needed to tell a container. */
export const SIGNATURE_LENGTH = 8;

const ZIP = [0x50, 0x4b];
/** The third and fourth bytes of a zip: a local entry, an empty archive's end, a spanned archive. */
const ZIP_RECORDS = [
  [0x03, 0x04],
  [0x05, 0x06],
  [0x07, 0x08],
];
const COMPOUND = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const WORKBOOK_NAME = /\.xls[xm]$/i;

export type Container = "zip" | "protected-workbook" | null;

function startsWith(head: Uint8Array, bytes: readonly number[]): boolean {
  return bytes.every((byte, at) => head[at] === byte);
}

/** The container of a file from its first bytes (SIGNATURE_LENGTH of them, or the whole file). */
export function containerOf(head: Uint8Array, fileName: string): Container {
  if (startsWith(head, ZIP) && ZIP_RECORDS.some((record) => head[2] === record[0] && head[3] === record[1]))
    return "zip";
  if (startsWith(head, COMPOUND) && WORKBOOK_NAME.test(fileName)) return "protected-workbook";
  return null;
}
