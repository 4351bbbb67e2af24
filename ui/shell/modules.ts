// Lazy loading of the large view modules (terminal, member space) with their style sheets.

const modules = new Map<string, Promise<unknown>>();
const sheets = new Map<string, Promise<void>>();

/** The style sheet's address resolved against the site root. */
function sheetAddress(href: string): string {
  return new URL(href, new URL("/", document.baseURI)).href;
}

function attachSheet(href: string): Promise<void> {
  const address = sheetAddress(href);
  const pending = sheets.get(address);
  if (pending) return pending;
  const present = Array.from(document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')).some(
    (link) => link.href === address,
  );
  if (present) {
    const done = Promise.resolve();
    sheets.set(address, done);
    return done;
  }
  const loading = new Promise<void>((resolve, reject) => {
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.href = address;
    link.addEventListener("load", () => resolve(), { once: true });
    link.addEventListener(
      "error",
      () => {
        link.remove();
        sheets.delete(address);
        reject(new Error(`Impossible de charger la feuille de style ${address}.`));
      },
      { once: true },
    );
    document.head.append(link);
  });
  sheets.set(address, loading);
  return loading;
}

/**
 * Loads a module once per page (later calls give the same module), after attaching each of its
 * style sheets once and waiting for them. A failed load is forgotten so that a later call retries.
 */
export function loadModule<T>(loader: () => Promise<T>, styleSheets: readonly string[] = []): Promise<T> {
  const key = `${loader.toString()}\n${styleSheets.join("\n")}`;
  const known = modules.get(key);
  if (known) return known as Promise<T>;
  const loading = Promise.all(styleSheets.map(attachSheet)).then(() => loader());
  modules.set(key, loading);
  loading.catch(() => {
    if (modules.get(key) === loading) modules.delete(key);
  });
  return loading;
}
