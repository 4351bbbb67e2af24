// Reading a hub answer as a record: the one place where the views' hub reads are checked.
import { hubCall } from "./host";

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Asks the hub for a path (with a body: a write) and gives its answer as a record; an answer that
 * is not an object gives an empty record. When `refused` is given, an answer that says `ok: false`
 * fails with that text. The hub's `erreur` text never gets here: hubCall already fails with it.
 */
export async function loadHubRecord(
  path: string,
  options: { refused?: string; body?: unknown } = {},
): Promise<Record<string, unknown>> {
  const answer = options.body === undefined ? await hubCall(path) : await hubCall(path, options.body);
  const record = isRecord(answer) ? answer : {};
  if (options.refused !== undefined && record.ok === false) throw new Error(options.refused);
  return record;
}
