import { useEffect, type ReactNode } from "react";
import { startAuthSession } from "./auth-session";
import { selectIsStarted, useAuthStore } from "./auth-store";

// Keeps the auth session running while mounted; its children render once the
// auth store follows the client, so useAuth inside them always has a state.
export function AuthProvider({ children }: { children: ReactNode }) {
  const isStarted = useAuthStore(selectIsStarted);
  useEffect(() => startAuthSession(), []);
  return isStarted ? children : null;
}
