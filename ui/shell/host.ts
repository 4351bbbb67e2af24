// Bridge to the desktop host, with the plain-browser fallback (npm run dev, browser tests).
//
// Inside the host the web-view shell defines, in every page, the object `__QEL_HOST__` with an
// `invoke(command, args, options)` function returning a promise (resolves with the command's
// JSON result, rejects with a plain text). A plain browser has no such object.

export interface HostBridge {
  invoke(
    command: string,
    args?: Record<string, unknown>,
    options?: Record<string, unknown>,
  ): Promise<unknown>;
}

declare global {
  interface Window {
    __QEL_HOST__?: HostBridge;
    __QEL_OWNER_BUILD__?: unknown;
    __QEL_TRADER_STATE__?: unknown;
  }
}

/** Base address of the member site (build-time setting of the host, path "/"). */
export const MEMBER_SITE_BASE_URL = "https://kestramovila.com/";
export const HUB_PAGE_URL = "http://127.0.0.1:8791/";
export const STUDIO_PAGE_URL = "http://127.0.0.1:4466/";

export const HUB_GET_TIMEOUT_MS = 25_000;
export const HUB_POST_TIMEOUT_MS = 95_000;

export const MSG_UNREADABLE = "Le service a renvoyé une réponse illisible. Réessaie dans quelques instants.";
export const MSG_SOURCE_UNAVAILABLE = "La source demandée est indisponible.";
export const MSG_OWNER_REFUSED = "Cet espace est réservé à l'équipe KESTRAMOVILA.";

function bridge(): HostBridge | null {
  const candidate = (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__;
  if (typeof candidate !== "object" || candidate === null) return null;
  return typeof (candidate as HostBridge).invoke === "function" ? (candidate as HostBridge) : null;
}

export function isHosted(): boolean {
  return bridge() !== null;
}

/** True only on an owner build (the flag is exactly `true`); nothing in this application sets it. */
export function isOwnerBuild(): boolean {
  return (globalThis as { __QEL_OWNER_BUILD__?: unknown }).__QEL_OWNER_BUILD__ === true;
}

/** Calls a host command; its result and its failure pass through unchanged. */
export function invokeHost(
  command: string,
  args: Record<string, unknown> = {},
  options?: Record<string, unknown>,
): Promise<unknown> {
  const host = bridge();
  if (!host) return Promise.reject(new Error("Hôte de bureau absent."));
  return host.invoke(command, args, options);
}

/** The host rejects with plain text; callers get an Error carrying that text. */
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === "string" ? reason : String(reason));
}

function errorField(answer: unknown, key: "erreur" | "error"): unknown {
  if (typeof answer !== "object" || answer === null) return undefined;
  return (answer as Record<string, unknown>)[key];
}

/**
 * Reads or writes a hub path. Hosted: through the host's `hub_request`. In a plain browser: a
 * same-origin request to /hub + path (GET with 25 s, POST of the JSON body with 95 s).
 */
export async function hubCall(path: string, body?: unknown): Promise<unknown> {
  if (isHosted()) {
    try {
      return await invokeHost("hub_request", { path, body: body === undefined ? null : body });
    } catch (reason) {
      throw asError(reason);
    }
  }
  // As for the host's hub_request, a null body means no body.
  const hasBody = body !== undefined && body !== null;
  const response = await fetch(`/hub${path}`, {
    method: hasBody ? "POST" : "GET",
    headers: { "Content-Type": "application/json" },
    body: hasBody ? JSON.stringify(body) : undefined,
    signal: AbortSignal.timeout(hasBody ? HUB_POST_TIMEOUT_MS : HUB_GET_TIMEOUT_MS),
  });
  const text = await response.text();
  let answer: unknown;
  try {
    answer = JSON.parse(text);
  } catch {
    throw new Error(MSG_UNREADABLE);
  }
  if (!response.ok) {
    const erreur = errorField(answer, "erreur");
    const error = errorField(answer, "error");
    if (typeof erreur === "string" && erreur !== "") throw new Error(erreur);
    if (typeof error === "string" && error !== "") throw new Error(error);
    throw new Error(`Le service répond avec une erreur (${response.status}).`);
  }
  const erreur = errorField(answer, "erreur");
  if (erreur) throw new Error(typeof erreur === "string" ? erreur : MSG_SOURCE_UNAVAILABLE);
  return answer;
}

function openTab(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Opens a space: through the host when hosted, otherwise as browser tabs or page changes. */
export async function openSpace(space: string): Promise<void> {
  if (isHosted()) {
    try {
      await invokeHost("open_workspace", { space });
    } catch (reason) {
      throw asError(reason);
    }
    return;
  }
  switch (space) {
    case "vip":
      openTab(new URL("vaza/vip", MEMBER_SITE_BASE_URL).href);
      return;
    case "hub":
      openTab(HUB_PAGE_URL);
      return;
    case "studio":
      openTab(STUDIO_PAGE_URL);
      return;
    case "owner":
      if (!isOwnerBuild()) throw new Error(MSG_OWNER_REFUSED);
      window.location.replace("/agents.html");
      return;
    default:
      window.location.replace("/index.html");
  }
}
