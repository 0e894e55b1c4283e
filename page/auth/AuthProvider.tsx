import type { Session } from "@supabase/supabase-js";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { completeSignInFromCallback } from "./auth-callback";
import { getAuthClient } from "./auth-client";
import { AuthContext, type AuthContextValue } from "./auth-context";
import { createAuthOperations } from "./auth-operations";
import { failureText, LOGIN_FAILED } from "./failure-text";

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  const [isLoaded, setIsLoaded] = useState(false);
  const [callbackError, setCallbackError] = useState<string | null>(null);

  // Created once: consumers may hold on to the operations.
  const operations = useMemo(() => createAuthOperations(getAuthClient().auth, () => setCallbackError(null)), []);

  useEffect(() => {
    const auth = getAuthClient().auth;
    let mounted = true;
    const take = (next: Session | null) => {
      if (!mounted) return;
      setSession(next);
      setIsLoaded(true);
    };

    auth.getSession().then(
      ({ data, error }) => {
        if (error) console.error("[auth] session restore failed", error);
        take(data.session);
      },
      (failure: unknown) => {
        console.error("[auth] session restore failed", failure);
        take(null);
      },
    );

    const { subscription } = auth.onAuthStateChange((_event, next) => take(next)).data;

    const stopCallbacks = window.neloChat?.onAuthCallback((url) => {
      completeSignInFromCallback(auth, url).then(
        () => mounted && setCallbackError(null),
        (failure: unknown) => mounted && setCallbackError(failureText(failure, LOGIN_FAILED)),
      );
    });

    return () => {
      mounted = false;
      subscription.unsubscribe();
      stopCallbacks?.();
    };
  }, []);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...operations,
      isLoaded,
      isSignedIn: session !== null,
      user: session?.user ?? null,
      callbackError,
    }),
    [operations, isLoaded, session, callbackError],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
