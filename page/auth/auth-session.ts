import type { Session } from "@supabase/supabase-js";
import { appBridge } from "../bridge/host-client";
import { completeSignInFromCallback } from "./auth-callback";
import { getAuthClient } from "./auth-client";
import { sessionState, stoppedAuthState, useAuthStore, type AuthStoreState } from "./auth-store";
import { failureText, LOGIN_FAILED } from "./failure-text";

// Starts following the auth client into the auth store: the stored session,
// every session change and the deep-link callbacks. Returns the stop
// function, which drops answers still on their way and resets the store.
export function startAuthSession(): () => void {
  const auth = getAuthClient().auth;
  let running = true;
  const update = (state: Partial<AuthStoreState>) => {
    if (running) useAuthStore.setState(state);
  };
  const take = (session: Session | null) => update(sessionState(session));

  update({ isStarted: true });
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

  const { subscription } = auth.onAuthStateChange((_event, session) => take(session)).data;

  const stopCallbacks = appBridge()?.onAuthCallback((url) => {
    completeSignInFromCallback(auth, url).then(
      () => update({ callbackError: null }),
      (failure: unknown) => update({ callbackError: failureText(failure, LOGIN_FAILED) }),
    );
  });

  return () => {
    running = false;
    subscription.unsubscribe();
    stopCallbacks?.();
    useAuthStore.setState(stoppedAuthState);
  };
}
