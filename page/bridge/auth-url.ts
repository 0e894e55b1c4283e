export const UNTRUSTED_AUTH_URL = "Refusing to open an untrusted authentication URL.";

// The sign-in callback deep link: nelochat://auth/callback with any query.
export function isAuthCallbackUrl(text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  return url.protocol === "nelochat:" && url.host === "auth" && url.pathname === "/callback";
}

// Only the auth service's own authorize page may be opened in the browser.
// Returns the normalised URL to open; throws for anything else.
export function checkAuthUrl(text: string, supabaseUrl: string): string {
  const url = new URL(text);
  const auth = new URL(supabaseUrl);
  if (url.origin !== auth.origin || url.pathname !== "/auth/v1/authorize") {
    throw new Error(UNTRUSTED_AUTH_URL);
  }
  return url.toString();
}
