// The candle worker: reads the chosen files one after another off the page's thread, keeps their
// bars, and saves the ones the trader confirms; the page ends it when the review closes.
import { errorMessage, HeldFiles } from "./held-files";
import type { ReadAnswer, ReadQuestion } from "./protocol";

const scope = self as unknown as {
  postMessage(message: ReadAnswer): void;
  addEventListener(type: "message", listener: (event: MessageEvent<ReadQuestion>) => void): void;
};

const held = new HeldFiles();

scope.addEventListener("message", (event) => {
  const question = event.data;
  void (async () => {
    if (question.kind === "read") {
      for (let index = 0; index < question.files.length; index++) {
        const outcome = await held.read(index, question.files[index] as File);
        scope.postMessage({ kind: "outcome", index, outcome });
      }
      return;
    }
    try {
      scope.postMessage({ kind: "saved", saved: await held.save(question.choices) });
    } catch (error) {
      scope.postMessage({ kind: "not-saved", message: errorMessage(error) });
    }
  })();
});

scope.postMessage({ kind: "ready" });
