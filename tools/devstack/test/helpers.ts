// A devstack on free ports with its own certificate, and clients that trust it.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Agent, fetch as undiciFetch } from "undici";
import WebSocket from "ws";
import { ensureCert, type CertFiles } from "../src/cert.ts";
import type { Options } from "../src/scripts.ts";
import { startStack, type Stack } from "../src/stack.ts";

/** A publishable key of the issued length (46 characters), distinct from the build default. */
export const TEST_KEY = "sb_publishable_devstackTestKey_0123456789abcde";
export const DEMO = { email: "demo@velka.local", password: "velka-demo" };

/** RequestInit whose body may also be an undici FormData (the global one is not undici's). */
export type TlsInit = Omit<RequestInit, "body"> & { body?: RequestInit["body"] | import("undici").FormData };
/** Test code reads answers loosely. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type TlsResponse = Omit<Response, "json"> & { json(): Promise<any> };
export type TlsFetch = (url: string | URL, init?: TlsInit) => Promise<TlsResponse>;

export interface TestStack {
  stack: Stack;
  cert: CertFiles;
  /** fetch that trusts the devstack certificate (undici). */
  fetch: TlsFetch;
  /** Calls the control API; answers status and parsed JSON body. */
  // The bodies are JSON of many shapes that the tests only assert on.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  control(method: string, path: string, body?: unknown): Promise<{ status: number; body: any }>;
  /** Console lines the stack printed. */
  lines: string[];
  /** A Supabase client as the page creates it, with its own in-memory storage. */
  client(): { supabase: SupabaseClient; storage: Map<string, string> };
  close(): Promise<void>;
}

export async function startTestStack(options: Partial<Options> = {}): Promise<TestStack> {
  const dir = await mkdtemp(join(tmpdir(), "velka-devstack-test-"));
  const cert = await ensureCert(dir);
  const lines: string[] = [];
  const stack = await startStack({
    publishableKey: TEST_KEY,
    jwtSecret: "test-secret-0123456789-0123456789-0123456789",
    tls: { cert: cert.certPem, key: cert.keyPem },
    ports: { auth: 0, backend: 0, webapp: 0, control: 0 },
    options,
    quiet: true,
    out: (line) => lines.push(line),
  });
  const agent = new Agent({ connect: { ca: cert.certPem } });
  const tlsFetch: TlsFetch = (url, init = {}) =>
    undiciFetch(url, { ...(init as object), dispatcher: agent } as Parameters<typeof undiciFetch>[1]) as unknown as Promise<TlsResponse>;
  const clients: SupabaseClient[] = [];
  return {
    stack,
    cert,
    fetch: tlsFetch,
    lines,
    async control(method, path, body) {
      const response = await fetch(stack.urls.control + path, {
        method,
        headers: body === undefined ? {} : { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      return { status: response.status, body: text ? JSON.parse(text) : null };
    },
    client() {
      const storage = new Map<string, string>();
      const supabase = createClient(stack.urls.auth, TEST_KEY, {
        auth: {
          persistSession: true,
          autoRefreshToken: true,
          detectSessionInUrl: false,
          flowType: "pkce",
          storage: {
            getItem: async (key: string) => storage.get(key) ?? null,
            setItem: async (key: string, value: string) => void storage.set(key, value),
            removeItem: async (key: string) => void storage.delete(key),
          },
        },
        global: { fetch: tlsFetch as unknown as typeof fetch },
        // Node 20 has no WebSocket of its own; realtime is never connected here.
        realtime: { transport: WebSocket as never },
      });
      clients.push(supabase);
      return { supabase, storage };
    },
    async close() {
      for (const c of clients) await c.auth.stopAutoRefresh();
      await stack.stop();
      await agent.close();
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** A RIFF/WAVE file: 16-bit mono PCM at 16 kHz, like the voice pipeline's recording. */
export function wavFile(samples: number): Buffer {
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(Math.sin(i / 8) * 8000), i * 2);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(16000, 24);
  header.writeUInt32LE(32000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

export function until<T>(start: (resolve: (value: T) => void) => void, timeoutMs: number, what: string): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs);
    start((value) => {
      clearTimeout(timer);
      resolve(value);
    });
  });
}
