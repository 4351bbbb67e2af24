// Memory given back at once rather than at the engine's next collection. A buffer that a worker
// has read to the end (a chunk of the file, a batch of packed trades) is otherwise freed only
// when its owner's collector next runs, and WebKit's runs late in a worker whose heap is small:
// a read's chunks then pile up by tens of megabytes. Moving the buffer's contents into an empty
// one (ArrayBuffer.prototype.transfer) frees them now; engines without it keep the old way.

interface Transferring {
  transfer?: (length: number) => ArrayBuffer;
}

/** Frees the memory of the buffer under `view`, which nothing may read again; only a view over
 * its whole buffer is freed (the buffer is then its alone). */
export function giveBack(view: ArrayBufferView): void {
  const { buffer } = view;
  if (!(buffer instanceof ArrayBuffer)) return;
  if (view.byteOffset !== 0 || view.byteLength !== buffer.byteLength || buffer.byteLength === 0) return;
  (buffer as ArrayBuffer & Transferring).transfer?.(0);
}
