// Test-only access to the local devstack: its control API, its request log and a demo sign-in.
import { setRendererConfig } from "../config/config-holder";

const CONTROL_URL = "http://127.0.0.1:8790";

export interface MultipartPart {
  name: string;
  filename: string | null;
  contentType: string;
  size: number;
  value?: string;
}

export interface StreamLog {
  messages: { type: "binary" | "text"; bytes?: number; text?: string }[];
  finalized?: boolean;
  close: { code: number; reason: string; by: "server" | "client" } | null;
}

export interface LoggedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  multipart?: { parts: MultipartPart[] };
  json?: unknown;
  stream?: StreamLog;
  wav?: { sampleRate: number; channels: number; bitsPerSample: number; dataBytes: number; durationMs: number };
  aborted?: boolean;
}

interface Health {
  urls: { auth: string; backend: string; webapp: string };
  publishableKey: string;
  demo: { email: string; password: string };
}

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${CONTROL_URL}${path}`, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as T;
  if (!response.ok) throw new Error(`devstack control ${method} ${path}: ${JSON.stringify(answer)}`);
  return answer;
}

/** Resets the devstack, points the page at its backend (optionally under a path) and signs the demo user in. */
export async function startDevstackSession(backendPath = ""): Promise<{ backendUrl: string; token: string }> {
  await control("POST", "/reset");
  const health = await control<Health>("GET", "/health");
  setRendererConfig({
    backendApiUrl: `${health.urls.backend}${backendPath}`,
    webAppUrl: health.urls.webapp,
    supabaseUrl: health.urls.auth,
    supabasePublishableKey: health.publishableKey,
  });
  const response = await fetch(`${health.urls.auth}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: health.publishableKey, "Content-Type": "application/json" },
    body: JSON.stringify(health.demo),
  });
  const session = (await response.json()) as { access_token: string };
  if (!response.ok) throw new Error(`demo sign-in failed: ${JSON.stringify(session)}`);
  return { backendUrl: health.urls.backend, token: session.access_token };
}

export function clearDevstackLogAndScripts(): Promise<void[]> {
  return Promise.all([control<void>("DELETE", "/requests"), control<void>("DELETE", "/scripts")]);
}

/** Queues answers for the next requests of an endpoint (manual, proactive, transcribe, stream, settings-get, settings-patch). */
export async function scriptNext(endpoint: string, ...steps: unknown[]): Promise<void> {
  await control("POST", `/scripts/${endpoint}`, steps);
}

export function backendRequests(path: string): Promise<LoggedRequest[]> {
  return control("GET", `/requests?service=backend&path=${encodeURIComponent(path)}`);
}
