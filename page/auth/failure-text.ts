export const LOGIN_FAILED = "ログインに失敗しました。";

// The failure's own message, or the fixed text when it carries none (the
// native store rejects with bare strings, which are not shown).
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    const { message } = failure;
    if (typeof message === "string" && message !== "") return message;
  }
  return fallback;
}
