// The whole road on the real binary built here; the package test walks it
// with the installed one.
import { describe, it } from "vitest";
import { APP_BINARY } from "./harness/app";
import { walkTheWholeRoad } from "./harness/whole-road";

describe("the whole road on the real binary", () => {
  it("signs in, greets, takes a character, answers aloud, speaks up on its own, becomes the wipe panel and back, and signs out", async () => {
    await walkTheWholeRoad(APP_BINARY);
  }, 240_000);
});
