// Small image files for the screenshot tests: a real 2×1 PNG, and the first bytes of a JPEG and a
// WebP (enough for the signature; Node has no engine to draw them).
export const PNG_BYTES = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAD0lEQVQI12M80ODAwMAAAAgOAYJxjlITAAAAAElFTkSuQmCC"),
  (c) => c.charCodeAt(0),
);
export const JPEG_HEAD = Uint8Array.from([
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
]);
export const WEBP_HEAD = Uint8Array.from([
  0x52, 0x49, 0x46, 0x46, 0x1a, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c,
]);

export function pngFile(extra = 0, name = "capture.png"): File {
  return new File([PNG_BYTES, new Uint8Array(extra)], name, { type: "image/png" });
}
