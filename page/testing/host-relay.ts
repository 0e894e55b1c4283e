import { CALL_EVENT, REPLY_EVENT } from "../bridge/transport";

export type HostHandler = (call: { cmd: string; args: Record<string, unknown> }) => unknown;

// Plays the host's relay for component tests: takes each page call, answers it
// through `handler` (a throw or rejection becomes the call's rejection text).
// Returns the function that removes the relay again.
export function installHostRelay(handler: HostHandler): () => void {
  const onCall = (event: Event) => {
    event.preventDefault();
    const { id, cmd, args } = JSON.parse((event as CustomEvent<string>).detail) as {
      id: number;
      cmd: string;
      args: Record<string, unknown>;
    };
    const reply = (body: object) => document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify({ id, ...body }) }));
    Promise.resolve()
      .then(() => handler({ cmd, args }))
      .then(
        (value) => reply({ ok: true, value: value ?? null }),
        (error: unknown) => reply({ ok: false, error: error instanceof Error ? error.message : String(error) }),
      );
  };
  document.addEventListener(CALL_EVENT, onCall);
  return () => document.removeEventListener(CALL_EVENT, onCall);
}
