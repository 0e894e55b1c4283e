import { afterEach, describe, expect, it } from "vitest";
import { CALL_EVENT, invoke, REPLY_EVENT } from "./transport";

// Stands in for the host's relay: takes each call and answers with `answer`.
function fakeRelay(answer: (cmd: string, args: unknown) => { ok: boolean; value?: unknown; error?: string }) {
  const relay = (event: Event) => {
    const { id, cmd, args } = JSON.parse((event as CustomEvent<string>).detail);
    event.preventDefault();
    queueMicrotask(() => document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify({ id, ...answer(cmd, args) }) })));
  };
  document.addEventListener(CALL_EVENT, relay);
  return () => document.removeEventListener(CALL_EVENT, relay);
}

let removeRelay = () => {};
afterEach(() => removeRelay());

describe("invoke", () => {
  it("resolves with the host's value and rejects with its plain error text", async () => {
    removeRelay = fakeRelay((cmd, args) =>
      cmd === "auth_storage_get" ? { ok: true, value: `value of ${(args as { key: string }).key}` } : { ok: false, error: `command ${cmd} not found` },
    );
    const calls = [invoke("auth_storage_get", { key: "a" }), invoke("nope"), invoke("auth_storage_get", { key: "b" })];
    await expect(calls[0]).resolves.toBe("value of a");
    await expect(calls[1]).rejects.toBe("command nope not found");
    await expect(calls[2]).resolves.toBe("value of b");
  });

  it("resolves null for an answer without a value", async () => {
    removeRelay = fakeRelay(() => ({ ok: true }));
    await expect(invoke("quit_app")).resolves.toBeNull();
  });

  it("rejects at once without the relay, and for arguments that are not JSON", async () => {
    await expect(invoke("quit_app")).rejects.toBe("the native host is not available");
    removeRelay = fakeRelay(() => ({ ok: true }));
    await expect(invoke("auth_storage_set", { key: "k", value: 1n })).rejects.toMatch(/BigInt/);
  });
});
