// Types of the fake hub, for the TypeScript tests that start it.
export interface FakeHubRequest {
  method: string;
  /** Path with its query, as received. */
  path: string;
  /** Header names in lower case. */
  headers: Record<string, string | string[] | undefined>;
  /** Body as UTF-8 text ("" when none). */
  body: string;
  /** Arrival time, ms since the epoch. */
  at: number;
}

export interface FakeHubReply {
  status?: number;
  json?: unknown;
  body?: string | Buffer;
  bodyBase64?: string;
  contentType?: string;
  /** Wait this long before sending the headers. */
  delayMs?: number;
  /** Send the headers, wait this long, then send the body. */
  stallBodyMs?: number;
  /** Never answer. */
  hang?: boolean;
  /** Apply to the next matching request only. */
  once?: boolean;
}

export interface FakeHub {
  origin: string;
  port: number;
  readonly requests: FakeHubRequest[];
  /** Exact path (query ignored), or a prefix when the path ends with "*". Newest wins. */
  respond(path: string, reply: FakeHubReply): void;
  reset(): void;
  close(): Promise<void>;
}

export function startFakeHub(options?: { port?: number; host?: string }): Promise<FakeHub>;
