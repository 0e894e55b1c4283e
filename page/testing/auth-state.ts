import type { AuthContextValue } from "../auth/auth-context";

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
