// Page-world half of the invoke bridge, injected at document start into every frame.
// It defines window.__QEL_HOST__ (the marker that the page runs inside the desktop host) with
// invoke(command, args = {}, options = {}) → Promise that resolves with the command's JSON result
// or rejects with a plain text. Requests go to the isolated relay of the same frame through
// DOM events; the relay adds the frame's origin and whether it is the top frame.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__QEL_HOST__")) return;
  const REQUEST = "qel-bridge-request";
  const REPLY = "qel-bridge-reply";
  const pending = new Map();
  let next = 0;

  window.addEventListener(REPLY, (event) => {
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch {
      return;
    }
    const entry = pending.get(answer && answer.id);
    if (!entry) return;
    pending.delete(answer.id);
    if (answer.ok) entry.resolve(answer.value === undefined ? null : answer.value);
    else entry.reject(String(answer.error));
  });

  function invoke(command, args, options) {
    void options;
    return new Promise((resolve, reject) => {
      let detail;
      const id = ++next;
      try {
        // The arguments travel as their own JSON text: the relay and the host read them only
        // after the sender has been checked.
        detail = JSON.stringify({ id, command: String(command), args: JSON.stringify(args === undefined ? {} : args) });
      } catch {
        reject("Arguments de commande non convertibles en JSON.");
        return;
      }
      pending.set(id, { resolve, reject });
      window.dispatchEvent(new CustomEvent(REQUEST, { detail }));
    });
  }

  Object.defineProperty(window, "__QEL_HOST__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
