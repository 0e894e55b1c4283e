// The page's one client of the host: every command and event name the page
// uses (checked against the table the host is built from), the arguments and
// answer of each command, and the bridges built on them. The bridges are
// installed on window under fixed names, where the page's own callers find
// them and checks may wrap or replace them.
import hostProtocol from "../../protocol/host-protocol.json";
import type { RendererConfig } from "../config/renderer-config";
import { checkAuthUrl } from "./auth-url";
import { toPageFrames, type CapturedFrame, type Frame } from "./capture";
import { onAuthCallback } from "./deep-links";
import { forgetEventHandler, invoke, setEventHandler, type EventHandler } from "./transport";
import { popupWipeMenu, type MenuItem, type WipeMenuOptions } from "./wipe-menu";

const HOST_COMMANDS = {
  authStorageGet: "auth_storage_get",
  authStorageSet: "auth_storage_set",
  authStorageRemove: "auth_storage_remove",
  captureFrames: "capture_frames",
  setWipeMode: "set_wipe_mode",
  setWipeMenuMode: "set_wipe_menu_mode",
  quitApp: "quit_app",
  popupMenu: "shell:menu.popup",
  startWindowDrag: "shell:window.start_drag",
  openUrl: "shell:opener.open_url",
  listenEvent: "shell:event.listen",
  unlistenEvent: "shell:event.unlisten",
  checkUpdate: "shell:updater.check",
  downloadAndInstallUpdate: "shell:updater.download_and_install",
  closeUpdate: "shell:updater.close",
  restartProcess: "shell:process.restart",
} as const satisfies Record<string, keyof typeof hostProtocol.commands>;

const HOST_EVENTS = {
  deepLink: hostProtocol.events.deepLink,
  /** Followed by the update's resource id and a number unique to the download. */
  updateDownloadPrefix: "updater://download/",
} as const;

/** What the host offers about an update it found. */
export interface UpdateDescription {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

interface Command<Args, Answer> {
  args: Args;
  answer: Answer;
}

interface HostCommandTypes {
  authStorageGet: Command<{ key: string }, string | null>;
  authStorageSet: Command<{ key: string; value: string }, void>;
  authStorageRemove: Command<{ key: string }, void>;
  captureFrames: Command<{ mayAsk?: boolean }, CapturedFrame[]>;
  setWipeMode: Command<{ enabled: boolean }, void>;
  setWipeMenuMode: Command<{ enabled: boolean }, void>;
  quitApp: Command<Record<string, never>, void>;
  popupMenu: Command<{ items: ({ id: string; text: string } | { separator: true })[] }, string | null>;
  startWindowDrag: Command<Record<string, never>, void>;
  openUrl: Command<{ url: string }, void>;
  listenEvent: Command<{ event: string; target: "any" }, number>;
  unlistenEvent: Command<{ event: string; id: number }, void>;
  checkUpdate: Command<{ timeoutMs: number }, UpdateDescription | null>;
  downloadAndInstallUpdate: Command<{ rid: number; channel: string; timeoutMs: number }, void>;
  closeUpdate: Command<{ rid: number }, void>;
  restartProcess: Command<Record<string, never>, void>;
}

type HostCommand = keyof HostCommandTypes;

/** Sends one command; resolves with the host's answer, rejects with its plain error text. */
export function callHost<C extends HostCommand>(command: C, args: HostCommandTypes[C]["args"]): Promise<HostCommandTypes[C]["answer"]> {
  return invoke<HostCommandTypes[C]["answer"]>(HOST_COMMANDS[command], args);
}

/** Subscribes to a host event (any target); resolves with the unsubscribe function. */
export async function listenHost(event: string, handler: EventHandler): Promise<() => Promise<void>> {
  const id = await callHost("listenEvent", { event, target: "any" });
  setEventHandler(id, handler);
  return async () => {
    forgetEventHandler(id);
    await callHost("unlistenEvent", { event, id });
  };
}

/** The event name of one download of an update: unique per call. */
export function updateDownloadChannel(rid: number, serial: number): string {
  return `${HOST_EVENTS.updateDownloadPrefix}${rid}/${serial}`;
}

export interface NeloChatBridge {
  getConfig(): Promise<RendererConfig>;
  openAuthUrl(url: string): Promise<void>;
  onAuthCallback(callback: (url: string) => void): () => void;
}

export interface AuthStorageBridge {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export interface CaptureOptions {
  /** Whether this capture may start screen sharing again after the user declined or stopped it (Wayland desktops
   * may then show their sharing dialog). Left out, the host lets it. */
  mayAsk?: boolean;
}

export interface CaptureBridge {
  frames(options?: CaptureOptions): Promise<Frame[]>;
}

export interface WindowBridge {
  setWipeMode(enabled: boolean): Promise<void>;
  setWipeMenuMode(enabled: boolean): Promise<void>;
  quit(): Promise<void>;
  popupWipeMenu(options: WipeMenuOptions): Promise<void>;
}

declare global {
  interface Window {
    neloChat?: NeloChatBridge;
    neloChatAuthStorage?: AuthStorageBridge;
    neloChatCapture?: CaptureBridge;
    neloChatWindow?: WindowBridge;
  }
}

function popupMenu(items: MenuItem[]): Promise<string | null> {
  const described = items.map((item) => ("separator" in item ? { separator: true as const } : { id: item.id, text: item.text }));
  return callHost("popupMenu", { items: described });
}

/** Installs the page's bridges to the host on window, unless they are there already. */
export function installBridges(config: RendererConfig): void {
  if (window.neloChat) return;
  const windowBridge: WindowBridge = {
    setWipeMode: (enabled) => callHost("setWipeMode", { enabled }),
    setWipeMenuMode: (enabled) => callHost("setWipeMenuMode", { enabled }),
    quit: () => callHost("quitApp", {}),
    popupWipeMenu: (options) => popupWipeMenu(options, { setWipeMenuMode: windowBridge.setWipeMenuMode, popup: popupMenu }),
  };
  window.neloChat = {
    getConfig: async () => ({ ...config }),
    // A refused URL rejects, as the host's refusal would.
    openAuthUrl: async (url) => {
      await callHost("openUrl", { url: checkAuthUrl(url, config.supabaseUrl) });
    },
    onAuthCallback: (callback) => onAuthCallback(callback, (handler) => listenHost(HOST_EVENTS.deepLink, handler)),
  };
  window.neloChatAuthStorage = {
    getItem: (key) => callHost("authStorageGet", { key }),
    setItem: (key, value) => callHost("authStorageSet", { key, value }),
    removeItem: (key) => callHost("authStorageRemove", { key }),
  };
  window.neloChatCapture = {
    frames: async (options) => toPageFrames(await callHost("captureFrames", options?.mayAsk === undefined ? {} : { mayAsk: options.mayAsk })),
  };
  window.neloChatWindow = windowBridge;
}

// The installed bridges, read at each use: outside the host's page (tests,
// a plain browser) they may be missing.
export const appBridge = (): NeloChatBridge | undefined => window.neloChat;
export const authStorageBridge = (): AuthStorageBridge | undefined => window.neloChatAuthStorage;
export const captureBridge = (): CaptureBridge | undefined => window.neloChatCapture;
export const windowBridge = (): WindowBridge | undefined => window.neloChatWindow;
