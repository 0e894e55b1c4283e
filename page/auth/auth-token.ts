import { useAuthStore } from "./auth-store";

/** The signed-in user's access token, read from the auth store at each call; null when signed out. */
export function authToken(): Promise<string | null> {
  return useAuthStore.getState().getToken();
}
