import { backendUrl } from "./backend-url";
import { requireToken, type TokenGetter } from "./token";

export interface BackendRequest {
  method: "GET" | "POST" | "PATCH";
  path: string;
  body?: FormData | { json: unknown };
  signal?: AbortSignal;
}

export function sendBackendRequest(token: string, request: BackendRequest): Promise<Response> {
  const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
  let body: FormData | string | undefined;
  if (request.body instanceof FormData) {
    // The HTTP layer sets the multipart content type with its boundary.
    body = request.body;
  } else if (request.body) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(request.body.json);
  }
  return fetch(backendUrl(request.path), { method: request.method, headers, body, signal: request.signal });
}

export async function throwIfFailed(response: Response, failurePrefix: string): Promise<void> {
  if (response.ok) return;
  throw new Error((await errorText(response)) ?? `${failurePrefix}${response.status}`);
}

async function errorText(response: Response): Promise<string | null> {
  try {
    const body: unknown = await response.json();
    if (typeof body === "object" && body !== null && "error" in body && typeof body.error === "string" && body.error) {
      return body.error;
    }
  } catch {
    // Not JSON: the status alone describes the failure.
  }
  return null;
}

export async function callBackend<T>(getToken: TokenGetter, request: BackendRequest, failurePrefix: string): Promise<T> {
  const token = await requireToken(getToken);
  const response = await sendBackendRequest(token, request);
  await throwIfFailed(response, failurePrefix);
  return (await response.json()) as T;
}
