import { afterEach, describe, expect, it } from "vitest";
import { useAuthStore } from "./auth-store";
import { installAutomationHook } from "./automation-hook";

let driven = false;
// jsdom has no navigator.webdriver; a browser under WebDriver reports true.
Object.defineProperty(navigator, "webdriver", { configurable: true, get: () => driven });

afterEach(() => {
  delete window.velkaAutomation;
});

describe("automation hook", () => {
  it("is absent unless WebDriver controls the page, then reads the live auth store", () => {
    driven = false;
    installAutomationHook();
    expect(window.velkaAutomation).toBeUndefined();

    driven = true;
    useAuthStore.setState({ callbackError: "later" });
    const auth = window.velkaAutomation!.auth();
    expect(auth.callbackError).toBe("later");
    expect(auth.signOut).toBe(useAuthStore.getState().signOut);
  });
});
