import { describe, expect, it, vi } from "vitest";
import { onAuthCallback } from "./deep-links";

function fakeSubscription() {
  let handler: ((urls: unknown) => void) | undefined;
  let complete: (unsubscribe: () => void) => void = () => {};
  const unsubscribe = vi.fn();
  const subscribe = vi.fn((h: (urls: unknown) => void) => {
    handler = h;
    return new Promise<() => void>((resolve) => {
      complete = resolve;
    });
  });
  return {
    subscribe,
    unsubscribe,
    emit: (urls: unknown) => handler?.(urls),
    complete: async () => {
      complete(unsubscribe);
      await Promise.resolve();
      await Promise.resolve();
    },
  };
}

describe("onAuthCallback", () => {
  it("delivers only callback URLs, in order", async () => {
    const link = fakeSubscription();
    const received: string[] = [];
    onAuthCallback((url) => received.push(url), link.subscribe);
    await link.complete();

    link.emit(["https://example.test/x", "nelochat://auth/callback?code=1"]);
    link.emit(["nelochat://auth/callback?code=2", "nelochat://auth/callback?code=3", "%%%"]);
    link.emit("nelochat://auth/callback?code=4");
    expect(received).toEqual(["nelochat://auth/callback?code=1", "nelochat://auth/callback?code=2", "nelochat://auth/callback?code=3"]);
  });

  it("undoes a subscription that completes after unsubscribing", async () => {
    const link = fakeSubscription();
    const callback = vi.fn();
    const stop = onAuthCallback(callback, link.subscribe);
    stop();
    link.emit(["nelochat://auth/callback?code=early"]);
    await link.complete();
    link.emit(["nelochat://auth/callback?code=late"]);

    expect(link.unsubscribe).toHaveBeenCalledTimes(1);
    expect(callback).not.toHaveBeenCalled();
  });

  it("stops delivery and unsubscribes once when stopped after completion", async () => {
    const link = fakeSubscription();
    const callback = vi.fn();
    const stop = onAuthCallback(callback, link.subscribe);
    await link.complete();
    stop();
    stop();
    link.emit(["nelochat://auth/callback?code=1"]);
    expect(link.unsubscribe).toHaveBeenCalledTimes(1);
    expect(callback).not.toHaveBeenCalled();
  });

  it("tells nobody and leaves no failure behind when the subscription fails", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const callback = vi.fn();
      let handler: (urls: unknown) => void = () => {};
      const stop = onAuthCallback(callback, (h) => {
        handler = h;
        return Promise.reject(new Error("no events"));
      });
      await new Promise((resolve) => setTimeout(resolve, 0));
      stop();
      handler(["nelochat://auth/callback?code=1"]);
      expect(callback).not.toHaveBeenCalled();
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });
});
