import { mkdtempSync } from "node:fs";
import { expect } from "vitest";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { APP_BINARY, launchApp, type RunningApp } from "./app";
import { start, waitUntil, type Running } from "./processes";
import { control } from "./signed-in";
import { startSoundServer, type SoundServer } from "./sound-server";

// Helpers for tests that talk with the companion on the real binary.

// A window of another process with a known size, built beside the app.
const TEST_WINDOW = resolve(dirname(APP_BINARY), "testing/velka-test-window");

/** Shows another app's window (it prints its id once the window manager shows it). */
export async function showOtherWindow(args: string[] = ["--title", "Notes", "--colour", "3366cc", "--geometry", "500x320+300+200"]): Promise<Running> {
  const window = start(TEST_WINDOW, args);
  await waitUntil(() => /^0x[0-9a-f]+\n/.test(window.output()), "the test window");
  return window;
}

export interface CompanionSetup {
  app: RunningApp;
  sound: SoundServer;
  close(): Promise<void>;
}

/**
 * The app with a private sound server and its own fresh profile (so nobody is
 * signed in), launched over another app's window, which it then captures as
 * the window the user works in. `prepare` runs against the devstack before the launch.
 */
export async function launchOverOtherWindow(prepare: () => Promise<void>, binary = APP_BINARY): Promise<CompanionSetup> {
  // Inside the test session, which takes it all away at its end.
  const dir = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "companion-"));
  const sound = await startSoundServer(join(dir, "sound"));
  const other = await showOtherWindow().catch(async (error: unknown) => {
    await sound.stop();
    throw error;
  });
  const stopAround = async () => {
    await other.stop();
    await sound.stop();
  };
  try {
    await prepare();
    const app = await launchApp({
      binary,
      env: { ...sound.env, XDG_CONFIG_HOME: join(dir, "config"), XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache") },
    });
    return {
      app,
      sound,
      close: async () => {
        await app.close();
        await stopAround();
      },
    };
  } catch (error) {
    await stopAround();
    throw error;
  }
}

export interface LoggedPart {
  name: string;
  filename: string | null;
  contentType: string | null;
  size: number;
  value?: string;
}

export interface LoggedRequest {
  id: number;
  time: string;
  path: string;
  status: number;
  aborted?: boolean;
  multipart?: { parts: LoggedPart[] };
}

/** The backend requests to `path` so far, oldest first. */
export function backendRequests(path: string): Promise<LoggedRequest[]> {
  return control<LoggedRequest[]>(`/requests?service=backend&method=POST&path=${encodeURIComponent(path)}`);
}

/** The plain fields of a logged multipart request, and its file parts by name. */
export function formOf(request: LoggedRequest): { fields: Record<string, string | undefined>; files: Record<string, LoggedPart[]> } {
  const fields: Record<string, string | undefined> = {};
  const files: Record<string, LoggedPart[]> = {};
  for (const part of request.multipart?.parts ?? []) {
    if (part.filename === null) fields[part.name] = part.value;
    else (files[part.name] ??= []).push(part);
  }
  return { fields, files };
}

export interface TalkLog {
  counts: number[];
  mouthMoved: boolean;
  /** When each playback started, by the page's clock (Date.now()). */
  startedAt: number[];
}

const EMPTY_LOG = "{ counts: [], mouthMoved: false, startedAt: [] }";

/** From now on the page notes every change of the talking count, when playbacks start, and whether the mouth opened. */
export async function recordTalk(app: RunningApp): Promise<void> {
  await app.page.evaluate(`(() => {
    window.talkLog = ${EMPTY_LOG};
    window.velkaSpeech.talkState.subscribe((state, previous) => {
      if (state.talkingCount !== previous.talkingCount) window.talkLog.counts.push(state.talkingCount);
      if (state.talkingCount > previous.talkingCount) window.talkLog.startedAt.push(Date.now());
      if (state.mouth !== "closed") window.talkLog.mouthMoved = true;
    });
  })()`);
}

/** What the talk state did since the last call; it first waits for a reply still being spoken to end. */
export async function takeTalkLog(app: RunningApp): Promise<TalkLog> {
  await app.page.waitFor("window.velkaSpeech.talkState.getState().talkingCount === 0", 20_000);
  const { value } = await app.page.evaluate<TalkLog>(`(() => {
    const log = window.talkLog;
    window.talkLog = ${EMPTY_LOG};
    return log;
  })()`);
  return value!;
}

/** Waits for one reply to be spoken through, with the mouth moving; returns the talk log since the last take. */
export async function spokenOnce(app: RunningApp): Promise<TalkLog> {
  await app.page.waitFor("window.talkLog.counts.includes(1)", 20_000);
  const log = await takeTalkLog(app);
  expect({ counts: log.counts, mouthMoved: log.mouthMoved }).toEqual({ counts: [1, 0], mouthMoved: true });
  return log;
}
