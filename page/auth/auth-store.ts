import type { Session, User } from "@supabase/supabase-js";
import { create } from "zustand";
import { getAuthClient } from "./auth-client";
import { createAuthOperations, type AuthOperations } from "./auth-operations";

export interface AuthStoreState extends AuthOperations {
  // True while an AuthProvider keeps the session running.
  isStarted: boolean;
  isLoaded: boolean;
  isSignedIn: boolean;
  user: User | null;
  callbackError: string | null;
}

type SessionState = Pick<AuthStoreState, "isStarted" | "isLoaded" | "isSignedIn" | "user" | "callbackError">;

export const stoppedAuthState: SessionState = {
  isStarted: false,
  isLoaded: false,
  isSignedIn: false,
  user: null,
  callbackError: null,
};

// The state of a session change: a session, or none.
export function sessionState(session: Session | null): Pick<AuthStoreState, "isLoaded" | "isSignedIn" | "user"> {
  return { isLoaded: true, isSignedIn: session !== null, user: session?.user ?? null };
}

// The operations are made once, so they keep their identity for the page's
// life and consumers may hold on to them.
export const useAuthStore = create<AuthStoreState>()((set) => ({
  ...stoppedAuthState,
  ...createAuthOperations(
    () => getAuthClient().auth,
    () => set({ callbackError: null }),
  ),
}));

export const selectIsStarted = (state: AuthStoreState) => state.isStarted;
