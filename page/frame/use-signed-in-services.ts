import { useEffect } from "react";
import { useAuth } from "../auth/auth-context";
import { loadSettings } from "../settings/settings-sync";

// The services that run while the main frame is mounted.
export function useSignedInServices(): void {
  const { getToken } = useAuth();

  // Leaving the main frame aborts a fetch still on its way.
  useEffect(() => {
    const mounted = new AbortController();
    void loadSettings(getToken, mounted.signal);
    return () => mounted.abort();
  }, [getToken]);
}
