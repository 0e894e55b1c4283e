import type { PersistStorage, StorageValue } from "zustand/middleware";
import { readStored, removeStored, writeStored } from "./local-storage";

/** The preferences kept on this machine rather than by the backend. */
export interface LocalSettings {
  voiceVolume: number;
  isMuted: boolean;
  micEnabled: boolean;
}

export const LOCAL_RECORD_KEY = "nelochat.settings";
export const LOCAL_RECORD_VERSION = 0;

const fieldTypes: { [K in keyof LocalSettings]: "number" | "boolean" } = {
  voiceVolume: "number",
  isMuted: "boolean",
  micEnabled: "boolean",
};

/**
 * The fields of a stored record that may overlay the defaults: each one only
 * when it has the right type. Yields null when nothing may be taken (no
 * record, text that is not JSON, no `state`, a numeric version other than ours).
 */
export function readLocalRecord(text: string | null): Partial<LocalSettings> | null {
  if (text === null) return null;
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof record !== "object" || record === null) return null;
  const { state, version } = record as { state?: unknown; version?: unknown };
  if (typeof version === "number" && version !== LOCAL_RECORD_VERSION) return null;
  if (typeof state !== "object" || state === null) return null;

  const taken: Partial<LocalSettings> = {};
  for (const [field, type] of Object.entries(fieldTypes) as [keyof LocalSettings, string][]) {
    const value = (state as Record<string, unknown>)[field];
    if (typeof value === type) Object.assign(taken, { [field]: value });
  }
  return taken;
}

/** The persistence layer of the settings store: our read rules on the way in, plain JSON on the way out. */
export const localRecordStorage: PersistStorage<LocalSettings> = {
  getItem(name) {
    const taken = readLocalRecord(readStored(name));
    return taken && ({ state: taken, version: LOCAL_RECORD_VERSION } as StorageValue<LocalSettings>);
  },
  setItem(name, value) {
    // Unstored, the values live on in memory.
    writeStored(name, JSON.stringify(value));
  },
  removeItem: removeStored,
};
