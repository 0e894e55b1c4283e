import { create } from "zustand";
import { persist } from "zustand/middleware";
import type { BackendSettings } from "../api";
import { defaultCharacterId } from "../characters/roster";
import { LOCAL_RECORD_KEY, LOCAL_RECORD_VERSION, localRecordStorage, type LocalSettings } from "./local-record";

export interface SettingsState extends LocalSettings {
  /** Kept by the backend; as the backend sent it, so possibly not boolean. */
  proactiveEnabled: boolean;
  /** Kept by the backend; may be an id this client does not know. */
  characterType: string;
  /** Whether the first settings fetch of this page life has ended. */
  isLoaded: boolean;
  setProactiveEnabled(value: boolean): void;
  setCharacterType(id: string): void;
  /** Limits the value to 0..1. */
  setVoiceVolume(value: number): void;
  toggleMuted(): void;
  setMicEnabled(value: boolean): void;
  /** Takes the backend's values exactly as they come and marks the store loaded. */
  hydrateSettings(settings: BackendSettings): void;
  markLoaded(): void;
}

// Created at page start: the local record is read once, here.
export const useSettingsStore = create<SettingsState>()(
  persist(
    (set) => ({
      proactiveEnabled: true,
      characterType: defaultCharacterId,
      voiceVolume: 1,
      isMuted: false,
      micEnabled: true,
      isLoaded: false,
      setProactiveEnabled: (value) => set({ proactiveEnabled: value }),
      setCharacterType: (id) => set({ characterType: id }),
      setVoiceVolume: (value) => set({ voiceVolume: Math.min(1, Math.max(0, value)) }),
      toggleMuted: () => set((state) => ({ isMuted: !state.isMuted })),
      setMicEnabled: (value) => set({ micEnabled: value }),
      hydrateSettings: (settings) =>
        set({ proactiveEnabled: settings.proactiveEnabled, characterType: settings.characterType, isLoaded: true }),
      markLoaded: () => set({ isLoaded: true }),
    }),
    {
      name: LOCAL_RECORD_KEY,
      version: LOCAL_RECORD_VERSION,
      storage: localRecordStorage,
      // Written after every change, whatever field changed; the order of the members is part of the record.
      partialize: ({ voiceVolume, isMuted, micEnabled }): LocalSettings => ({ voiceVolume, isMuted, micEnabled }),
    },
  ),
);
