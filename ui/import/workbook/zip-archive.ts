// The entries of a zip archive read from its central directory, and the unpacking of one entry.
// Every entry is judged before any is unpacked: an encrypted entry, an unknown method, a
// directory that points outside the file, or entries that would unpack past MAX_UNPACK_RATIO
// times the file's size refuse the whole archive. fflate does the inflating; the walk of the
// directory is ours, since it must see the encryption flag that fflate's listing does not give.
import { Inflate } from "fflate";
import { ImportFailure } from "../messages";
import { refusal } from "./messages";

/** What all the entries of an archive may unpack to, at most, as a multiple of the archive's size. */
export const MAX_UNPACK_RATIO = 20;

/** Compressed bytes handed to the inflater at a time: one step unpacks to at most ~1 000 times that. */
const INFLATE_STEP = 16384;

const END_SIGNATURE = 0x06054b50;
const ENTRY_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
/** The end record's fixed part, and the longest comment that may follow it. */
const END_LENGTH = 22;
const MAX_COMMENT = 0xffff;

const STORED = 0;
const DEFLATED = 8;
/** WinZip's AES: the method of an encrypted entry. */
const AES = 99;
const FLAG_ENCRYPTED = 0x1;
const FLAG_STRONG_ENCRYPTION = 0x40;

export interface ZipEntry {
  name: string;
  method: number;
  packedSize: number;
  size: number;
  localOffset: number;
}

const names = new TextDecoder("utf-8");

function u16(bytes: Uint8Array, at: number): number {
  return (bytes[at] as number) | ((bytes[at + 1] as number) << 8);
}

function u32(bytes: Uint8Array, at: number): number {
  return (u16(bytes, at) + u16(bytes, at + 2) * 0x10000) >>> 0;
}

/** The place of the end-of-directory record, or -1. */
function endRecord(bytes: Uint8Array): number {
  const last = bytes.length - END_LENGTH;
  const first = Math.max(0, last - MAX_COMMENT);
  for (let at = last; at >= first; at--)
    if (bytes[at] === 0x50 && u32(bytes, at) === END_SIGNATURE) return at;
  return -1;
}

/** An archive's entries by name, once the whole archive has been judged readable. */
export function zipEntries(bytes: Uint8Array, fileName: string): Map<string, ZipEntry> {
  const damaged = () => new ImportFailure(refusal.damaged(fileName));
  const end = endRecord(bytes);
  if (end < 0) throw damaged();
  const count = u16(bytes, end + 10);
  const directoryLength = u32(bytes, end + 12);
  let at = u32(bytes, end + 16);
  // Sizes or offsets past 32 bits (zip64) cannot be in a file this reader accepts.
  if (at + directoryLength > end) throw damaged();
  const entries = new Map<string, ZipEntry>();
  let unpacked = 0;
  let encrypted = false;
  for (let k = 0; k < count; k++) {
    if (at + 46 > end || u32(bytes, at) !== ENTRY_SIGNATURE) throw damaged();
    const flags = u16(bytes, at + 8);
    const method = u16(bytes, at + 10);
    const nameLength = u16(bytes, at + 28);
    const next = at + 46 + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
    if (next > end) throw damaged();
    const entry: ZipEntry = {
      name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      method,
      packedSize: u32(bytes, at + 20),
      size: u32(bytes, at + 24),
      localOffset: u32(bytes, at + 42),
    };
    if ((flags & (FLAG_ENCRYPTED | FLAG_STRONG_ENCRYPTION)) !== 0 || method === AES) encrypted = true;
    else if (method !== STORED && method !== DEFLATED) throw damaged();
    if (entry.localOffset + entry.packedSize > bytes.length) throw damaged();
    unpacked += entry.size;
    entries.set(entry.name, entry);
    at = next;
  }
  if (encrypted) throw new ImportFailure(refusal.encrypted(fileName));
  if (unpacked > MAX_UNPACK_RATIO * bytes.length) throw new ImportFailure(refusal.oversized(fileName));
  return entries;
}

/**
 * The bytes of one entry. An entry whose data unpacks to more or less than its directory says
 * is damaged: the unpacking stops as soon as it passes the size said, so that a lying entry
 * costs no more memory than an honest one.
 */
export function unpackEntry(bytes: Uint8Array, entry: ZipEntry, fileName: string): Uint8Array {
  const damaged = () => new ImportFailure(refusal.damaged(fileName));
  const local = entry.localOffset;
  if (local + 30 > bytes.length || u32(bytes, local) !== LOCAL_SIGNATURE) throw damaged();
  const start = local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28);
  if (start + entry.packedSize > bytes.length) throw damaged();
  const packed = bytes.subarray(start, start + entry.packedSize);
  if (entry.method === STORED) {
    if (entry.packedSize !== entry.size) throw damaged();
    return packed.slice();
  }
  const out = new Uint8Array(entry.size);
  let filled = 0;
  let over = false;
  const inflater = new Inflate((chunk) => {
    if (filled + chunk.length > out.length) over = true;
    else out.set(chunk, filled);
    filled += chunk.length;
  });
  try {
    if (packed.length === 0) inflater.push(packed, true);
    for (let k = 0; k < packed.length && !over; k += INFLATE_STEP) {
      inflater.push(packed.subarray(k, k + INFLATE_STEP), k + INFLATE_STEP >= packed.length);
    }
  } catch {
    throw damaged();
  }
  if (over || filled !== entry.size) throw damaged();
  return out;
}
