// The candle reading worker: reads the chosen files one after another off the page's thread and
// hands each one's columns back without copying them.
import { readOutcome } from "./outcome";
import type { ReadAnswer, ReadQuestion } from "./protocol";

const scope = self as unknown as {
  postMessage(message: ReadAnswer, transfer?: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent<ReadQuestion>) => void): void;
};

scope.addEventListener("message", (event) => {
  void (async () => {
    const { files } = event.data;
    for (let index = 0; index < files.length; index++) {
      const outcome = await readOutcome(files[index] as File);
      const transfer =
        outcome.kind === "read"
          ? Object.values(outcome.file.columns).map((c) => c.buffer as ArrayBuffer)
          : [];
      scope.postMessage({ kind: "outcome", index, outcome }, transfer);
    }
  })();
});

scope.postMessage({ kind: "ready" });
