import type { SupabaseClient } from "@supabase/supabase-js";

export const MISSING_CODE = "認証コードを受け取れませんでした。";

// Completes a sign-in from a nelochat://auth/callback deep link: the PKCE
// code is exchanged together with the stored verifier.
export async function completeSignInFromCallback(auth: SupabaseClient["auth"], url: string): Promise<void> {
  const query = new URL(url).searchParams;
  const description = query.get("error_description");
  if (description !== null) throw new Error(description);
  const code = query.get("code");
  if (!code) throw new Error(MISSING_CODE);
  const { error } = await auth.exchangeCodeForSession(code);
  if (error) throw error;
}
