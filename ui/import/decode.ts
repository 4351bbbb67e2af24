// Report bytes to text: the byte-order mark decides between UTF-16 and UTF-8.

/** Decodes report bytes: UTF-16 LE or BE when the first two bytes say so, else UTF-8. */
export function decodeReportBytes(bytes: Uint8Array): string {
  let encoding = "utf-8";
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) encoding = "utf-16le";
  else if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) encoding = "utf-16be";
  // The decoder drops the byte-order mark of its own encoding and replaces bad sequences by U+FFFD.
  return new TextDecoder(encoding, { fatal: false, ignoreBOM: false }).decode(bytes);
}
