import { create } from "zustand";

export interface AvatarState {
  /** The text shown in place of the avatar, or empty. */
  error: string;
}

export const useAvatarState = create<AvatarState>()(() => ({ error: "" }));

export const setAvatarError = (error: string) => useAvatarState.setState({ error });

export const selectAvatarError = (state: AvatarState) => state.error;
