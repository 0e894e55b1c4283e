// The page's only way to the host: one message handler that answers with the
// result or rejects; rejections reach callers as plain strings.

type ShellMessage = { cmd: string; args: Record<string, unknown> };

interface HostHandler {
  postMessage(message: ShellMessage): Promise<unknown>;
}

interface ShellDelivery {
  event: string;
  id: number;
  payload: unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { velka?: HostHandler } };
    __velkaShell?: { deliver(delivery: ShellDelivery): void };
  }
}

function rejectionText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.velka;
  if (!handler) throw "the native host is not available";
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (error) {
    throw rejectionText(error);
  }
}

type EventHandler = (payload: unknown) => void;
const eventHandlers = new Map<number, EventHandler>();

window.__velkaShell ??= {
  deliver({ id, payload }: ShellDelivery) {
    eventHandlers.get(id)?.(payload);
  },
};

// Subscribes to a host event (any target); resolves with the unsubscribe function.
export async function listen(event: string, handler: EventHandler): Promise<() => Promise<void>> {
  const id = await invoke<number>("shell:event.listen", { event, target: "any" });
  eventHandlers.set(id, handler);
  return async () => {
    eventHandlers.delete(id);
    await invoke("shell:event.unlisten", { event, id });
  };
}
