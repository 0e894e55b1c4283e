import { afterEach, describe, expect, it } from "vitest";
import { useAuthStore } from "./auth-store";
import { exposeAuthToAutomation } from "./automation-hook";

let driven = false;
// jsdom has no navigator.webdriver; a browser under WebDriver reports true.
Object.defineProperty(navigator, "webdriver", { configurable: true, get: () => driven });

afterEach(() => {
  delete window.velkaAuth;
});

describe("auth automation hook", () => {
  it.each([
    ["is absent on a page nobody drives", false, undefined],
    ["hands a driven page the auth store", true, useAuthStore],
  ])("%s", (_case, isDriven, expected) => {
    driven = isDriven;
    exposeAuthToAutomation();
    expect(window.velkaAuth).toBe(expected);
  });
});
