// The request log that tests read through the control API.
import type { IncomingMessage } from "node:http";

export type ServiceName = "auth" | "backend" | "webapp";

export interface PartSummary {
  name: string;
  /** null for a plain form field. */
  filename: string | null;
  contentType: string;
  size: number;
  /** The text of a plain form field (first 200 characters). */
  value?: string;
}

export interface StreamMessage {
  /** Milliseconds since the socket opened. */
  at: number;
  type: "binary" | "text";
  /** Byte count of a binary message (16-bit PCM). */
  bytes?: number;
  /** A text message as sent (first 500 characters). */
  text?: string;
}

export interface StreamLog {
  messages: StreamMessage[];
  /** Sum of the binary messages' bytes received before the finalize message. */
  pcmBytes: number;
  binaryMessages: number;
  finalized: boolean;
  /** Transcript pieces sent to the client. */
  sent: string[];
  close: { code: number; reason: string; by: "server" | "client" } | null;
}

export interface LogEntry {
  id: number;
  time: string;
  service: ServiceName;
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  status?: number;
  durationMs?: number;
  /** The bearer token's user, when the token was valid. */
  user?: { id: string; email: string } | null;
  /** Outcome of the token check of a backend request. */
  auth?: "ok" | "missing" | "invalid" | "expired";
  multipart?: { parts: PartSummary[] } | { error: string };
  json?: unknown;
  wav?: { sampleRate: number; channels: number; bitsPerSample: number; dataBytes: number; durationMs: number } | null;
  stream?: StreamLog;
  /** The scripted step that answered, if any. */
  script?: unknown;
  /** What a reply carried (audio summarised, never the Base64 text). */
  reply?: unknown;
  error?: string;
  /** The client went away before the answer. */
  aborted?: boolean;
  stalled?: boolean;
  dropped?: boolean;
}

const HEADERS_OF_INTEREST = [
  "authorization",
  "apikey",
  "content-type",
  "content-length",
  "origin",
  "accept",
  "x-client-info",
  "x-supabase-api-version",
  "user-agent",
  "upgrade",
  "sec-websocket-protocol",
];

const MAX_ENTRIES = 5000;

export class RequestLog {
  private entries: LogEntry[] = [];
  private nextId = 1;

  begin(service: ServiceName, req: IncomingMessage, url: URL): LogEntry {
    const headers: Record<string, string> = {};
    for (const name of HEADERS_OF_INTEREST) {
      const value = req.headers[name];
      if (value !== undefined) headers[name] = Array.isArray(value) ? value.join(", ") : value;
    }
    const entry: LogEntry = {
      id: this.nextId++,
      time: new Date().toISOString(),
      service,
      method: req.method ?? "GET",
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers,
    };
    this.entries.push(entry);
    if (this.entries.length > MAX_ENTRIES) this.entries.splice(0, this.entries.length - MAX_ENTRIES);
    return entry;
  }

  list(filter: { service?: string; path?: string; method?: string; since?: number } = {}): LogEntry[] {
    return this.entries.filter(
      (e) =>
        (!filter.service || e.service === filter.service) &&
        (!filter.path || e.path === filter.path) &&
        (!filter.method || e.method === filter.method.toUpperCase()) &&
        (filter.since === undefined || e.id > filter.since),
    );
  }

  clear(): void {
    this.entries = [];
  }
}
