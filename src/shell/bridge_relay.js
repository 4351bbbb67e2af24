// Isolated-world half of the invoke bridge and the URL opener's link handler, injected at
// document start into every frame. Only this world can reach the host's message handler, so the
// frame's origin and top-ness that it adds cannot be forged by page scripts.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.qelBridge;
  if (!channel) return;
  const REQUEST = "qel-bridge-request";
  const REPLY = "qel-bridge-reply";
  // file: only ever opens a folder the host itself saved a file into (checked by the host).
  const OPENABLE = new Set(["http:", "https:", "mailto:", "tel:", "file:"]);
  // The path this document was loaded at, taken before any page script runs: history changes
  // made by the page later do not alter it.
  const DOCUMENT_PATH = window.location.pathname;
  // The host takes messages up to 1 MiB of arguments and 64 KiB of envelope, and refuses larger
  // ones unread; they are not even sent (counted in UTF-16 units, which never exceed the bytes).
  const MAX_MESSAGE = 1024 * 1024 + 64 * 1024;
  const TOO_LARGE = "Message de page refusé : il dépasse 1 Mio.";

  // The envelope on one line (JSON text never holds a raw line feed), then the arguments as the
  // page wrote them: the host reads the sender before it reads any argument.
  function send(message, args) {
    message.origin = window.location.origin;
    message.top = window === window.top;
    message.path = DOCUMENT_PATH;
    const text = args === undefined ? JSON.stringify(message) : JSON.stringify(message) + "\n" + args;
    if (text.length > MAX_MESSAGE) return Promise.reject(new Error(TOO_LARGE));
    return channel.postMessage(text);
  }

  window.addEventListener(REQUEST, (event) => {
    if (typeof event.detail !== "string") return;
    // Escaping at most multiplies the arguments' length by seven in the request: anything longer
    // is refused before it is parsed.
    if (event.detail.length > 7 * MAX_MESSAGE) {
      const id = Number(/^\{"id":(\d+),/.exec(event.detail.slice(0, 32))?.[1]);
      if (Number.isFinite(id))
        window.dispatchEvent(new CustomEvent(REPLY, { detail: JSON.stringify({ ok: false, error: TOO_LARGE, id }) }));
      return;
    }
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (!request || typeof request.id !== "number" || typeof request.args !== "string") return;
    const answer = (text) => {
      let body;
      try {
        body = JSON.parse(text);
      } catch {
        body = { ok: false, error: "Réponse illisible de l'application." };
      }
      body.id = request.id;
      window.dispatchEvent(new CustomEvent(REPLY, { detail: JSON.stringify(body) }));
    };
    send({ kind: "invoke", command: request.command }, request.args).then(answer, (error) =>
      answer(JSON.stringify({ ok: false, error: String((error && error.message) || error) })),
    );
  });

  // Links that ask for a new window (target _blank, or Control/Shift held) with an openable
  // scheme go to the default browser instead; the host decides whether this page may do so.
  // Only the user's own clicks count: a script's a.click() or dispatched event opens nothing.
  window.addEventListener("click", (event) => {
    if (!event.isTrusted) return;
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const path = event.composedPath();
    const link = path.find((node) => node instanceof HTMLAnchorElement && node.href);
    if (!link) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!OPENABLE.has(url.protocol)) return;
    event.preventDefault();
    send({ kind: "open", url: url.href }).catch(() => {});
  });
})();
