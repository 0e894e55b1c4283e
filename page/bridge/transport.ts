// The wire to the host, under the typed client (host-client.ts). The host's
// message handler is visible only to a relay script that the host runs beside
// the page's top document; the page asks it by DOM events and each call
// settles once, with the result or a rejection that is a plain string.
//   "velka:call"  detail: JSON text { id, cmd, args }  (the relay cancels it when it takes the call)
//   "velka:reply" detail: JSON text { id, ok: true, value } or { id, ok: false, error }

import hostProtocol from "../../protocol/host-protocol.json";

export const CALL_EVENT = hostProtocol.events.relayCall;
export const REPLY_EVENT = hostProtocol.events.relayReply;

interface ShellDelivery {
  event: string;
  id: number;
  payload: unknown;
}

interface Reply {
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

declare global {
  interface Window {
    __velkaShell?: { deliver(delivery: ShellDelivery): void };
  }
}

function rejectionText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const pending = new Map<number, { resolve(value: unknown): void; reject(reason: string): void }>();
let nextCallId = 1;

export type EventHandler = (payload: unknown) => void;
const eventHandlers = new Map<number, EventHandler>();
let connected = false;

// Listens for the relay's replies and the host's deliveries, at the first use
// rather than at import: modules that only import the client (stores, services
// tested outside a browser) then need no document.
function connect(): void {
  if (connected) return;
  connected = true;
  document.addEventListener(REPLY_EVENT, (event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail !== "string") return;
    const reply = JSON.parse(detail) as Reply;
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value ?? null);
    else call.reject(rejectionText(reply.error));
  });
  window.__velkaShell ??= {
    deliver({ id, payload }: ShellDelivery) {
      eventHandlers.get(id)?.(payload);
    },
  };
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  connect();
  return new Promise<T>((resolve, reject) => {
    const id = nextCallId++;
    let request: string;
    try {
      request = JSON.stringify({ id, cmd, args });
    } catch (error) {
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- calls reject with plain text, as the host does
      reject(rejectionText(error));
      return;
    }
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    const call = new CustomEvent(CALL_EVENT, { detail: request, cancelable: true });
    if (document.dispatchEvent(call)) {
      pending.delete(id);
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- calls reject with plain text, as the host does
      reject("the native host is not available");
    }
  });
}

/** Routes the host's deliveries for subscription `id` to `handler`. */
export function setEventHandler(id: number, handler: EventHandler): void {
  connect();
  eventHandlers.set(id, handler);
}

export function forgetEventHandler(id: number): void {
  eventHandlers.delete(id);
}
