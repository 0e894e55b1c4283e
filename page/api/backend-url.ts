import { getRendererConfig } from "../config/config-holder";

// Endpoint paths are absolute, so a path prefix of the base URL is replaced.
export function backendUrl(path: string): URL {
  return new URL(path, getRendererConfig().backendApiUrl);
}

export function backendSocketUrl(path: string, token: string): URL {
  const url = backendUrl(path);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  url.searchParams.set("token", token);
  return url;
}
