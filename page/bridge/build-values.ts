import { deriveWebAppUrl, type RendererConfig } from "../config/renderer-config";

declare const __VELKA_BACKEND_API_URL__: string;
declare const __VELKA_SUPABASE_URL__: string;
declare const __VELKA_SUPABASE_PUBLISHABLE_KEY__: string;

// The configuration fixed when the page was built.
export function builtRendererConfig(): RendererConfig {
  const backendApiUrl = __VELKA_BACKEND_API_URL__;
  let webAppUrl = "";
  try {
    webAppUrl = deriveWebAppUrl(backendApiUrl);
  } catch {
    // An unusable backend URL leaves the web app unknown; sign-in reports it.
  }
  return {
    backendApiUrl,
    webAppUrl,
    supabaseUrl: __VELKA_SUPABASE_URL__,
    supabasePublishableKey: __VELKA_SUPABASE_PUBLISHABLE_KEY__,
  };
}
