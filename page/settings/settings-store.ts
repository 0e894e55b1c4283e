import { create } from "zustand";
import { persist } from "zustand/middleware";
import type { BackendSettings } from "../api";
import { defaultCharacterId } from "../characters/roster";
import { LOCAL_RECORD_KEY, LOCAL_RECORD_VERSION, localRecordStorage, type LocalSettings } from "./local-record";
import { readStored, writeStored } from "./local-storage";
import { isWelcomeSeenMark, WELCOME_SEEN_KEY } from "./welcome-rule";

export interface SettingsState extends LocalSettings {
  /** Kept by the backend; as the backend sent it, so possibly not boolean. */
  proactiveEnabled: boolean;
  /** Kept by the backend; may be an id this client does not know. */
  characterType: string;
  /** Whether the first settings fetch of this page life has ended. */
  isLoaded: boolean;
  /** Whether the welcome dialog was closed on this machine; kept under its own key, outside the local record. */
  welcomeSeen: boolean;
  setProactiveEnabled(value: boolean): void;
  setCharacterType(id: string): void;
  /** Limits the value to 0..1. */
  setVoiceVolume(value: number): void;
  toggleMuted(): void;
  setMicEnabled(value: boolean): void;
  /** Takes the backend's values exactly as they come and marks the store loaded. */
  hydrateSettings(settings: BackendSettings): void;
  markLoaded(): void;
  dismissWelcome(): void;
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
      welcomeSeen: isWelcomeSeenMark(readStored(WELCOME_SEEN_KEY)),
      setProactiveEnabled: (value) => set({ proactiveEnabled: value }),
      setCharacterType: (id) => set({ characterType: id }),
      setVoiceVolume: (value) => set({ voiceVolume: Math.min(1, Math.max(0, value)) }),
      toggleMuted: () => set((state) => ({ isMuted: !state.isMuted })),
      setMicEnabled: (value) => set({ micEnabled: value }),
      hydrateSettings: (settings) => set({ proactiveEnabled: settings.proactiveEnabled, characterType: settings.characterType, isLoaded: true }),
      markLoaded: () => set({ isLoaded: true }),
      dismissWelcome: () => {
        writeStored(WELCOME_SEEN_KEY, "1");
        set({ welcomeSeen: true });
      },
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

export const selectMicEnabled = (state: SettingsState) => state.micEnabled;
export const selectIsMuted = (state: SettingsState) => state.isMuted;
export const selectToggleMuted = (state: SettingsState) => state.toggleMuted;
export const selectVoiceVolume = (state: SettingsState) => state.voiceVolume;
export const selectSetVoiceVolume = (state: SettingsState) => state.setVoiceVolume;
export const selectCharacterType = (state: SettingsState) => state.characterType;
export const selectIsLoaded = (state: SettingsState) => state.isLoaded;
/** The backend's answer may lack the field: off then. */
export const selectProactiveEnabled = (state: SettingsState) => state.proactiveEnabled === true;
export const selectWelcomeSeen = (state: SettingsState) => state.welcomeSeen;
export const selectDismissWelcome = (state: SettingsState) => state.dismissWelcome;
