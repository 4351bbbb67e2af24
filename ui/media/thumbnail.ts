// Small copies of the screenshots for the galleries: fifty full-size screenshots decoded at once
// weigh hundreds of megabytes, fifty 320-pixel copies a few.

/** The width a gallery draws its thumbnails at, with room for a dense screen. */
export const THUMBNAIL_WIDTH = 320;

/** Makes the small copy of an image; null when the engine cannot (the full image is used). */
export type Shrink = (blob: Blob) => Promise<Blob | null>;

function encode(canvas: HTMLCanvasElement | OffscreenCanvas): Promise<Blob | null> {
  // WebP where the engine writes it; an engine that does not gives PNG instead.
  if ("convertToBlob" in canvas) return canvas.convertToBlob({ type: "image/webp", quality: 0.8 });
  return new Promise((resolve) => canvas.toBlob(resolve, "image/webp", 0.8));
}

function canvasOf(width: number, height: number): HTMLCanvasElement | OffscreenCanvas | null {
  if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height);
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** The engine's resize: THUMBNAIL_WIDTH wide, the proportions kept; a narrower image as it is. */
export const shrinkImage: Shrink = async (blob) => {
  if (typeof createImageBitmap !== "function") return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(blob);
  } catch {
    return null;
  }
  try {
    // Already small: the image is its own thumbnail.
    if (bitmap.width <= THUMBNAIL_WIDTH) return blob;
    const width = THUMBNAIL_WIDTH;
    const height = Math.max(1, Math.round((bitmap.height * width) / bitmap.width));
    const canvas = canvasOf(width, height);
    const context = canvas?.getContext("2d") as
      CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null | undefined;
    if (!canvas || !context) return null;
    context.imageSmoothingQuality = "high";
    context.drawImage(bitmap, 0, 0, width, height);
    return await encode(canvas);
  } catch {
    return null;
  } finally {
    bitmap.close();
  }
};
