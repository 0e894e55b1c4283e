import type { User } from "@supabase/supabase-js";
import { useAuthStore } from "./auth-store";

// What every component sees of the sign-in state and its operations.
export interface AuthContextValue {
  isLoaded: boolean;
  isSignedIn: boolean;
  user: User | null;
  callbackError: string | null;
  getToken(): Promise<string | null>;
  signInWithEmail(email: string, password: string): Promise<void>;
  signUpWithEmail(email: string, password: string): Promise<{ needsEmailConfirmation: boolean }>;
  signInWithGoogle(): Promise<void>;
  signOut(): Promise<void>;
}

// The auth state, read while AuthProvider keeps the session running; throws
// "useAuth must be used inside AuthProvider." when none does.
export function useAuth(): AuthContextValue {
  const value = useAuthStore();
  if (!value.isStarted) throw new Error("useAuth must be used inside AuthProvider.");
  return value;
}
