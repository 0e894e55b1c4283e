import type { RendererConfig } from "../config/renderer-config";
import { checkAuthUrl } from "./auth-url";
import { builtRendererConfig } from "./build-values";
import { toPageFrames, type CapturedFrame, type Frame } from "./capture";
import { onAuthCallback } from "./deep-links";
import { invoke } from "./transport";
import { popupWipeMenu, type MenuItem, type WipeMenuOptions } from "./wipe-menu";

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
  const described = items.map((item) => ("separator" in item ? { separator: true } : { id: item.id, text: item.text }));
  return invoke<string | null>("shell:menu.popup", { items: described });
}

export function installBridge(config: RendererConfig = builtRendererConfig()): void {
  if (window.neloChat) return;

  const windowBridge: WindowBridge = {
    setWipeMode: (enabled) => invoke("set_wipe_mode", { enabled }),
    setWipeMenuMode: (enabled) => invoke("set_wipe_menu_mode", { enabled }),
    quit: () => invoke("quit_app"),
    popupWipeMenu: (options) =>
      popupWipeMenu(options, { setWipeMenuMode: windowBridge.setWipeMenuMode, popup: popupMenu }),
  };

  window.neloChat = {
    getConfig: async () => ({ ...config }),
    openAuthUrl: async (url) => {
      await invoke("shell:opener.open_url", { url: checkAuthUrl(url, config.supabaseUrl) });
    },
    onAuthCallback: (callback) => onAuthCallback(callback),
  };
  window.neloChatAuthStorage = {
    getItem: (key) => invoke<string | null>("auth_storage_get", { key }),
    setItem: (key, value) => invoke("auth_storage_set", { key, value }),
    removeItem: (key) => invoke("auth_storage_remove", { key }),
  };
  window.neloChatCapture = {
    frames: async (options) =>
      toPageFrames(
        await invoke<CapturedFrame[]>("capture_frames", options?.mayAsk === undefined ? {} : { mayAsk: options.mayAsk }),
      ),
  };
  window.neloChatWindow = windowBridge;
}
