// What an image file is, judged from its first bytes: a name or a type given by the system can lie
// (a renamed document, a clipboard item typed by another program).

export type ImageType = "image/png" | "image/jpeg" | "image/webp";

/** The file name extension written for each kind (in backups). */
export const IMAGE_EXTENSIONS: Readonly<Record<ImageType, string>> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/webp": "webp",
};

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function startsWith(bytes: Uint8Array, signature: readonly number[], at = 0): boolean {
  if (bytes.length < at + signature.length) return false;
  for (let i = 0; i < signature.length; i++) if (bytes[at + i] !== signature[i]) return false;
  return true;
}

/** The kind of image the bytes start with; null for anything else. Twelve bytes are enough. */
export function imageTypeOf(head: Uint8Array): ImageType | null {
  if (startsWith(head, PNG)) return "image/png";
  if (startsWith(head, [0xff, 0xd8, 0xff])) return "image/jpeg";
  // RIFF, a 4-byte length, then WEBP.
  if (startsWith(head, [0x52, 0x49, 0x46, 0x46]) && startsWith(head, [0x57, 0x45, 0x42, 0x50], 8))
    return "image/webp";
  return null;
}

/** The kind of an image file, read from its first bytes. */
export async function sniffImage(file: Blob): Promise<ImageType | null> {
  const head = new Uint8Array(await file.slice(0, 12).arrayBuffer());
  return imageTypeOf(head);
}
