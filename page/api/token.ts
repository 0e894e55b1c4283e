export type TokenGetter = () => Promise<string | null>;

export async function requireToken(getToken: TokenGetter): Promise<string> {
  const token = await getToken();
  if (!token) throw new Error("認証セッションがありません。サインインし直してください。");
  return token;
}
