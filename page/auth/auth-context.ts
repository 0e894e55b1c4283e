import { useAuthStore, type AuthStoreState } from "./auth-store";

// What every component sees of the sign-in state and its operations.
export type AuthContextValue = Omit<AuthStoreState, "isStarted">;

// The auth state, read while AuthProvider keeps the session running; throws
// "useAuth must be used inside AuthProvider." when none does.
export function useAuth(): AuthContextValue {
  const value = useAuthStore();
  if (!value.isStarted) throw new Error("useAuth must be used inside AuthProvider.");
  return value;
}
