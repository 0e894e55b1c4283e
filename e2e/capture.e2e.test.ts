import { dirname, resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { APP_BINARY, launchApp, type RunningApp } from "./harness/app";
import { hostCall } from "./harness/host-call";
import { start, waitUntil, type Running } from "./harness/processes";

// A window of another process with a known size, built beside the app.
const TEST_WINDOW = resolve(dirname(APP_BINARY), "testing/velka-test-window");

let app: RunningApp | undefined;
let windows: Running[] = [];
afterEach(async () => {
  await app?.close();
  app = undefined;
  await Promise.all(windows.map((window) => window.stop()));
  windows = [];
});

async function showWindow(args: string[]): Promise<void> {
  const window = start(TEST_WINDOW, args);
  windows.push(window);
  // It prints its id once the window manager shows it.
  await waitUntil(() => /^0x[0-9a-f]+\n/.test(window.output()), "the test window");
}

// Width and height from the JPEG's start-of-frame segment.
function jpegSize(bytes: Uint8Array): { width: number; height: number } {
  let at = 2;
  while (at + 9 < bytes.length) {
    const marker = bytes[at + 1];
    if (marker >= 0xc0 && marker <= 0xc2) {
      return { height: (bytes[at + 5] << 8) | bytes[at + 6], width: (bytes[at + 7] << 8) | bytes[at + 8] };
    }
    at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
  }
  throw new Error("no start-of-frame segment");
}

interface PageFrame {
  bytes: number[];
  isByteArray: boolean;
  mimeType: string;
  capturedAt: string;
}

describe("screen capture through the page bridge", () => {
  it("resolves one JPEG frame of the window the user works in, not the app's own", async () => {
    // Its program declares no process id on its window, as many X11 programs do.
    await showWindow(["--title", "Notes", "--colour", "3366cc", "--geometry", "500x320+300+200", "--no-pid"]);
    app = await launchApp(); // shown last, so in front

    const before = Date.now();
    const frames = await app.page.evaluate<PageFrame[]>(`window.neloChatCapture.frames().then((frames) =>
      frames.map((f) => ({ bytes: Array.from(f.imageBytes), isByteArray: f.imageBytes instanceof Uint8Array,
                           mimeType: f.mimeType, capturedAt: f.capturedAt })))`);
    const after = Date.now();
    expect(frames.error).toBeUndefined();
    expect(frames.value).toHaveLength(1);
    const [frame] = frames.value!;

    expect(frame.isByteArray).toBe(true);
    expect(frame.mimeType).toBe("image/jpeg");
    const bytes = Uint8Array.from(frame.bytes);
    expect(Array.from(bytes.subarray(0, 3))).toEqual([0xff, 0xd8, 0xff]);
    expect(jpegSize(bytes)).toEqual({ width: 500, height: 320 });

    expect(frame.capturedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const stamp = Date.parse(frame.capturedAt);
    expect(stamp).toBeGreaterThanOrEqual(before - 1000);
    expect(stamp).toBeLessThanOrEqual(after + 1000);

    // The same unchanged window encodes to the same JPEG: the page's bytes
    // are exactly the native reply's Base64, decoded.
    const native = await app.page.evaluate<{ imageBase64: string; mimeType: string }[]>(hostCall("capture_frames", {}));
    expect(native.value).toHaveLength(1);
    expect(native.value![0].mimeType).toBe("image/jpeg");
    expect(Buffer.from(native.value![0].imageBase64, "base64").equals(Buffer.from(bytes))).toBe(true);
  });
});
