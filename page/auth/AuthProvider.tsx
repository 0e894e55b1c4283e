import type { ReactNode } from "react";
import { AuthContext, type AuthContextValue } from "./auth-context";

// Provisional: nobody can sign in until the auth client exists.
const signedOut: AuthContextValue = {
  isLoaded: true,
  isSignedIn: false,
  user: null,
  callbackError: null,
  getToken: async () => null,
  signInWithEmail: unavailable,
  signUpWithEmail: unavailable,
  signInWithGoogle: unavailable,
  signOut: async () => {},
};

async function unavailable(): Promise<never> {
  throw new Error("Sign-in is not available yet.");
}

export function AuthProvider({ children }: { children: ReactNode }) {
  return <AuthContext.Provider value={signedOut}>{children}</AuthContext.Provider>;
}
