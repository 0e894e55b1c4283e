export interface RendererConfig {
  backendApiUrl: string;
  webAppUrl: string;
  supabaseUrl: string;
  supabasePublishableKey: string;
}

const LOCAL_WEB_APP = "http://localhost:5174";

// The companion web app lives at the backend's host without a leading
// "api." label; a local backend pairs with the local dev server.
export function deriveWebAppUrl(backendApiUrl: string): string {
  const url = new URL(backendApiUrl);
  if (url.hostname === "127.0.0.1" || url.hostname === "localhost") return LOCAL_WEB_APP;
  const host = url.hostname.startsWith("api.") ? url.hostname.slice("api.".length) : url.hostname;
  return `${url.protocol}//${host}`;
}
