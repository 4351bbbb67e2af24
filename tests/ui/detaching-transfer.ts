// ArrayBuffer.prototype.transfer as the engines that have it behave for our use: the buffer is
// detached, so that any later read of its views sees nothing (Node 20 lacks the method, and
// without it the reading frees nothing). Installed for a test file; returns the undoing.
export function detachingTransfer(): () => void {
  const had = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, "transfer");
  Object.defineProperty(ArrayBuffer.prototype, "transfer", {
    configurable: true,
    value(this: ArrayBuffer, length: number) {
      structuredClone(this, { transfer: [this] });
      return new ArrayBuffer(length);
    },
  });
  return () => {
    if (had) Object.defineProperty(ArrayBuffer.prototype, "transfer", had);
    else delete (ArrayBuffer.prototype as { transfer?: unknown }).transfer;
  };
}
