// A fake of the local hub for tests and local development (never part of the application).
//
// It answers every path the application uses from the JSON files in ./fixtures, can be told to
// answer otherwise (any status, JSON or raw bytes, a delay before the headers, a body stalled
// after the headers, no answer at all), and records every request it receives.
//
//   import { startFakeHub } from "./tools/fake-hub/fake-hub.mjs";
//   const hub = await startFakeHub({ port: 0 });   // 0 = a free port; default 8791
//   hub.respond("/api/vaza/vardo-signals", { status: 500, json: { erreur: "Source illisible." } });
//   ... hub.requests ...
//   await hub.close();
//
// Command line: node tools/fake-hub/fake-hub.mjs [--port 8791] [--host 127.0.0.1]
// Control over HTTP (for tests in another process):
//   POST /__fake/respond {"path": "...", "reply": {...}}   (a reply may carry "bodyBase64")
//   POST /__fake/reset
//   GET  /__fake/requests
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "fixtures");

// The hub paths the application calls, with the method each one expects and its fixture.
const ROUTES = [
  { path: "/api/vaza/vardo-signals", method: "GET", file: "vardo-signals.json" },
  { path: "/api/vaza/copy-performance", method: "GET", file: "copy-performance.json" },
  { path: "/api/vaza/vardo-niveaux", method: "GET", file: "vardo-niveaux.json" },
  { path: "/api/vaza/broker-status", method: "GET", file: "broker-status.json" },
  { path: "/api/vaza/copy-history", method: "GET", file: "copy-history.json" },
  { path: "/api/vaza/copy-trade", method: "POST", file: "copy-trade.json" },
  { path: "/api/vaza/probe", method: "GET", file: "probe.json" },
  { path: "/api/vaza/services", method: "GET", file: "services.json" },
  { path: "/api/vaza/action-queue", method: "GET", file: "action-queue.json" },
  { path: "/api/vaza/cash-summary", method: "GET", file: "cash-summary.json" },
  { path: "/api/vaza/vip-pipeline", method: "GET", file: "vip-pipeline.json" },
  { path: "/api/vaza/funnel", method: "GET", file: "funnel.json" },
  { path: "/api/vaza/action-go", method: "POST", file: "action-go.json" },
  { path: "/api/vaza/vaza-shell", method: "POST", file: "vaza-shell.json", confirm: true },
];

function loadFixture(file) {
  return JSON.parse(readFileSync(join(FIXTURES, file), "utf8"));
}

function parseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

// The default answer of the hub for one request, built from the fixtures.
function defaultReply(method, pathname, headers, bodyText) {
  const route = ROUTES.find((r) => r.path === pathname);
  if (!route) {
    return { status: 404, json: { erreur: `Route inconnue du hub : ${pathname}` } };
  }
  if (method !== route.method) {
    return { status: 405, json: { erreur: `Méthode ${method} non acceptée sur ${pathname}.` } };
  }
  const answer = loadFixture(route.file);
  if (route.method === "POST") {
    const body = parseJson(bodyText);
    if (!body.ok || body.value === null || typeof body.value !== "object" || Array.isArray(body.value)) {
      return { status: 400, json: { ok: false, erreur: "Corps de requête JSON invalide." } };
    }
    if (route.confirm && headers["x-vaza-confirm"] !== "yes") {
      return { status: 403, json: { ok: false, erreur: "Confirmation X-Vaza-Confirm requise." } };
    }
    // Echo what the request decided, as the real hub does.
    for (const key of ["item_id", "lots", "risque_eur"]) {
      if (typeof body.value[key] === "number" && key in answer) answer[key] = body.value[key];
    }
  }
  return { status: 200, json: answer };
}

function matches(pattern, pathname) {
  return pattern.endsWith("*") ? pathname.startsWith(pattern.slice(0, -1)) : pattern === pathname;
}

function replyBytes(reply) {
  if (Object.prototype.hasOwnProperty.call(reply, "json")) {
    return {
      bytes: Buffer.from(JSON.stringify(reply.json) ?? "null", "utf8"),
      type: reply.contentType ?? "application/json; charset=utf-8",
    };
  }
  if (typeof reply.bodyBase64 === "string") {
    return { bytes: Buffer.from(reply.bodyBase64, "base64"), type: reply.contentType };
  }
  if (reply.body !== undefined) {
    const bytes = Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(String(reply.body), "utf8");
    return { bytes, type: reply.contentType ?? "text/plain; charset=utf-8" };
  }
  return { bytes: Buffer.alloc(0), type: reply.contentType };
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

/**
 * Starts a fake hub. Options: port (default 8791, 0 for a free port), host (default 127.0.0.1).
 * Resolves to { origin, requests, respond(path, reply), reset(), close() }.
 */
export async function startFakeHub(options = {}) {
  const port = options.port ?? 8791;
  const host = options.host ?? "127.0.0.1";
  const requests = [];
  let overrides = []; // newest first: { pattern, reply }
  const timers = new Set();
  let closed = false;

  const sleep = (ms) =>
    new Promise((resolve) => {
      const t = setTimeout(() => {
        timers.delete(t);
        resolve();
      }, ms);
      timers.add(t);
    });

  function respond(path, reply) {
    if (typeof path !== "string" || path === "") throw new Error("respond: path must be a non-empty string");
    const pattern = path.endsWith("*") ? path : path.split("?")[0];
    overrides.unshift({ pattern, reply: { ...reply } });
  }

  function reset() {
    overrides = [];
    requests.length = 0;
  }

  function takeOverride(pathname) {
    const index = overrides.findIndex((o) => matches(o.pattern, pathname));
    if (index < 0) return undefined;
    const { reply } = overrides[index];
    if (reply.once) overrides.splice(index, 1);
    return reply;
  }

  async function send(res, reply) {
    if (reply.hang) return; // the connection stays open until the client gives up or close()
    if (reply.delayMs > 0) await sleep(reply.delayMs);
    if (closed || res.destroyed) return;
    const { bytes, type } = replyBytes(reply);
    const headers = { "content-length": String(bytes.length) };
    if (type) headers["content-type"] = type;
    res.writeHead(reply.status ?? 200, headers);
    if (reply.stallBodyMs > 0) {
      res.flushHeaders();
      await sleep(reply.stallBodyMs);
      if (closed || res.destroyed) return;
    }
    res.end(bytes);
  }

  async function control(req, res, pathname, bodyText) {
    const answer = (status, value) => {
      res.writeHead(status, { "content-type": "application/json; charset=utf-8" });
      res.end(JSON.stringify(value));
    };
    if (pathname === "/__fake/requests" && req.method === "GET") return answer(200, requests);
    if (pathname === "/__fake/reset" && req.method === "POST") {
      reset();
      return answer(200, { ok: true });
    }
    if (pathname === "/__fake/respond" && req.method === "POST") {
      const parsed = parseJson(bodyText);
      const value = parsed.ok ? parsed.value : null;
      if (
        !value ||
        typeof value.path !== "string" ||
        typeof value.reply !== "object" ||
        value.reply === null
      ) {
        return answer(400, { erreur: 'attendu : {"path": texte, "reply": objet}' });
      }
      respond(value.path, value.reply);
      return answer(200, { ok: true });
    }
    return answer(404, { erreur: `commande inconnue : ${req.method} ${pathname}` });
  }

  const server = createServer(async (req, res) => {
    try {
      const at = Date.now();
      const rawUrl = req.url ?? "/";
      const pathname = rawUrl.split("?")[0].split("#")[0];
      const bodyText = (await readBody(req)).toString("utf8");
      if (pathname.startsWith("/__fake/")) return await control(req, res, pathname, bodyText);
      requests.push({ method: req.method, path: rawUrl, headers: { ...req.headers }, body: bodyText, at });
      const reply = takeOverride(pathname) ?? defaultReply(req.method, pathname, req.headers, bodyText);
      await send(res, reply);
    } catch (error) {
      if (!res.headersSent && !res.destroyed) {
        res.writeHead(500, { "content-type": "application/json; charset=utf-8" });
        res.end(JSON.stringify({ erreur: `fake hub : ${error?.message ?? error}` }));
      }
    }
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const address = server.address();
  const origin = `http://${host}:${address.port}`;

  return {
    origin,
    port: address.port,
    requests,
    respond,
    reset,
    close() {
      closed = true;
      for (const t of timers) clearTimeout(t);
      timers.clear();
      return new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}

function argValue(args, name) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : undefined;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const port = Number(argValue(args, "--port") ?? 8791);
  const host = argValue(args, "--host") ?? "127.0.0.1";
  const hub = await startFakeHub({ port, host });
  console.log(`fake hub listening on ${hub.origin}`);
  const stop = async () => {
    await hub.close();
    process.exit(0);
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
