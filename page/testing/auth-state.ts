import type { AuthContextValue } from "../auth/auth-context";
import { useAuthStore } from "../auth/auth-store";

const unused = () => Promise.reject(new Error("not used in this test"));

// An auth context value with the given state and operations that must not be called.
export function authState(isLoaded: boolean, isSignedIn: boolean): AuthContextValue {
  return {
    isLoaded,
    isSignedIn,
    user: null,
    callbackError: null,
    getToken: unused,
    signInWithEmail: unused,
    signUpWithEmail: unused,
    signInWithGoogle: unused,
    signOut: unused,
  };
}

// Puts the auth store in the given state, as a running AuthProvider would.
// Pass the store when the test loads its modules afresh.
export function showAuthState(state: AuthContextValue, store: typeof useAuthStore = useAuthStore): void {
  store.setState({ ...state, isStarted: true });
}
