import { callBackend } from "./backend-request";
import type { TokenGetter } from "./token";

export interface BackendSettings {
  proactiveEnabled: boolean;
  characterType: string;
}

export function fetchSettings(getToken: TokenGetter, signal?: AbortSignal): Promise<BackendSettings> {
  return callBackend(getToken, { method: "GET", path: "/api/settings", signal }, "settings fetch failed: ");
}

/** Sends only the members that changed; callers ignore the answer. */
export function updateSettings(getToken: TokenGetter, change: Partial<BackendSettings>, signal?: AbortSignal): Promise<unknown> {
  return callBackend(getToken, { method: "PATCH", path: "/api/settings", body: { json: change }, signal }, "settings update failed: ");
}
