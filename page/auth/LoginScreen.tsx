import { useState, type FormEvent } from "react";
import { useAuth } from "./auth-context";
import { failureText, LOGIN_FAILED } from "./failure-text";
import { LoginField } from "./LoginField";

type Mode = "signIn" | "signUp";

const MODE_TEXTS = {
  signIn: { submit: "メールアドレスでログイン", switchTo: "メールアドレスで新規登録", passwordHint: "current-password" },
  signUp: { submit: "アカウントを作成", switchTo: "ログイン画面へ戻る", passwordHint: "new-password" },
} as const;

const CONFIRMATION_SENT = "確認メールを送信しました。メール内のリンクを開いてください。";
const EMAIL_AUTH_FAILED = "認証に失敗しました。";

export function LoginScreen() {
  const { callbackError, signInWithEmail, signUpWithEmail, signInWithGoogle } = useAuth();
  const [mode, setMode] = useState<Mode>("signIn");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const texts = MODE_TEXTS[mode];
  const shownError = error ?? callbackError;

  async function attempt(action: () => Promise<void>, fallback: string) {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      await action();
    } catch (failure) {
      setError(failureText(failure, fallback));
    } finally {
      setBusy(false);
    }
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    void attempt(async () => {
      if (mode === "signIn") await signInWithEmail(email, password);
      else if ((await signUpWithEmail(email, password)).needsEmailConfirmation) setNotice(CONFIRMATION_SENT);
    }, EMAIL_AUTH_FAILED);
  }

  function switchMode() {
    setMode(mode === "signIn" ? "signUp" : "signIn");
    setError(null);
    setNotice(null);
  }

  return (
    <main className="flex h-full overflow-y-auto bg-canvas p-6">
      <div className="surface-card m-auto w-full max-w-sm px-7 py-8">
        <h1 className="wordmark text-center text-2xl">Velka Chat</h1>
        <p className="mt-1.5 text-center text-sm text-ink-muted">Googleまたはメールアドレスでログイン</p>

        <form className="mt-7 flex flex-col gap-4" onSubmit={submit}>
          <LoginField label="メールアドレス" type="email" required autoComplete="email" value={email} onChange={setEmail} />
          <LoginField label="パスワード" type="password" required minLength={6} autoComplete={texts.passwordHint} value={password} onChange={setPassword} />
          {shownError && (
            <p role="alert" className="text-sm text-err">
              {shownError}
            </p>
          )}
          {notice && (
            <p role="status" className="text-sm text-accent">
              {notice}
            </p>
          )}
          <button type="submit" disabled={busy} className="btn-primary pressable mt-1 py-2.5 text-sm disabled:opacity-60">
            {busy ? "処理中…" : texts.submit}
          </button>
        </form>

        <button type="button" disabled={busy} onClick={switchMode} className="mt-3 w-full py-1 text-sm text-accent hover:underline disabled:opacity-60">
          {texts.switchTo}
        </button>

        <div className="my-5 flex items-center gap-3 text-xs text-ink-muted">
          <span className="h-px flex-1 bg-edge" />
          または
          <span className="h-px flex-1 bg-edge" />
        </div>

        <button
          type="button"
          disabled={busy}
          onClick={() => void attempt(signInWithGoogle, LOGIN_FAILED)}
          className="btn-ghost pressable w-full py-2.5 text-sm font-medium disabled:opacity-60"
        >
          Googleでログイン
        </button>
      </div>
    </main>
  );
}
