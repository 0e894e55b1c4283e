import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { authState, showAuthState } from "../testing/auth-state";
import type { AuthContextValue } from "./auth-context";
import { LoginScreen } from "./LoginScreen";

afterEach(cleanup);

function showLogin(overrides: Partial<AuthContextValue> = {}) {
  const auth = { ...authState(true, false), ...overrides };
  showAuthState(auth);
  render(<LoginScreen />);
  return auth;
}

const emailField = () => screen.getByLabelText("メールアドレス");
const passwordField = () => screen.getByLabelText("パスワード");
const button = (name: string) => screen.getByRole("button", { name });

async function fillIn(email = "someone@example.test", password = "secret6") {
  await userEvent.type(emailField(), email);
  await userEvent.type(passwordField(), password);
}

describe("login screen", () => {
  it("switches modes keeping the typed values and dropping the error and notice lines", async () => {
    const signUpWithEmail = vi.fn(async () => ({ needsEmailConfirmation: true }));
    const signInWithEmail = vi.fn(() => Promise.reject(new Error("Invalid login credentials")));
    showLogin({ signUpWithEmail, signInWithEmail });
    expect(passwordField()).toHaveAttribute("autocomplete", "current-password");

    await fillIn();
    await userEvent.click(button("メールアドレスで新規登録"));
    expect(passwordField()).toHaveAttribute("autocomplete", "new-password");
    await userEvent.click(button("アカウントを作成"));
    expect(signUpWithEmail).toHaveBeenCalledWith("someone@example.test", "secret6");
    expect(screen.getByRole("status")).toHaveTextContent("確認メールを送信しました。メール内のリンクを開いてください。");

    await userEvent.click(button("ログイン画面へ戻る"));
    expect(screen.queryByRole("status")).toBeNull();
    expect(emailField()).toHaveValue("someone@example.test");
    expect(passwordField()).toHaveValue("secret6");

    await userEvent.click(button("メールアドレスでログイン"));
    expect(screen.getByRole("alert")).toHaveTextContent("Invalid login credentials");
    await userEvent.click(button("メールアドレスで新規登録"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(passwordField()).toHaveValue("secret6");
  });

  it("shows the callback failure unless a newer local error covers it, across mode switches", async () => {
    showLogin({ callbackError: "Access denied", signInWithEmail: () => Promise.reject(new Error("Wrong password")) });
    expect(screen.getByRole("alert")).toHaveTextContent("Access denied");
    await userEvent.click(button("メールアドレスで新規登録"));
    expect(screen.getByRole("alert")).toHaveTextContent("Access denied");

    await userEvent.click(button("ログイン画面へ戻る"));
    await fillIn();
    await userEvent.click(button("メールアドレスでログイン"));
    expect(screen.getByRole("alert")).toHaveTextContent("Wrong password");
  });

  it.each(["メールアドレスでログイン", "Googleでログイン"])("disables every button while %s runs", async (pressed) => {
    let finish = () => {};
    const pending = () => new Promise<void>((resolve) => (finish = resolve));
    showLogin({ signInWithEmail: vi.fn(pending), signInWithGoogle: vi.fn(pending) });
    await fillIn();
    await userEvent.click(button(pressed));

    expect(button("処理中…")).toBeDisabled();
    expect(button("メールアドレスで新規登録")).toBeDisabled();
    expect(button("Googleでログイン")).toBeDisabled();

    finish();
    expect(await screen.findByRole("button", { name: "メールアドレスでログイン" })).toBeEnabled();
    expect(button("メールアドレスで新規登録")).toBeEnabled();
    expect(button("Googleでログイン")).toBeEnabled();
  });

  const withMessage = new Error("Email rate limit exceeded");
  it.each<[string, keyof AuthContextValue, string[], unknown, string]>([
    ["sign-in", "signInWithEmail", ["メールアドレスでログイン"], withMessage, "Email rate limit exceeded"],
    ["sign-in", "signInWithEmail", ["メールアドレスでログイン"], "command auth_storage_set not found", "認証に失敗しました。"],
    ["sign-up", "signUpWithEmail", ["メールアドレスで新規登録", "アカウントを作成"], withMessage, "Email rate limit exceeded"],
    ["sign-up", "signUpWithEmail", ["メールアドレスで新規登録", "アカウントを作成"], new Error(""), "認証に失敗しました。"],
    ["Google", "signInWithGoogle", ["Googleでログイン"], new Error("認証URLを取得できませんでした。"), "認証URLを取得できませんでした。"],
    ["Google", "signInWithGoogle", ["Googleでログイン"], {}, "ログインに失敗しました。"],
  ])("shows a %s failure (%#) and keeps mode and values", async (_case, operation, presses, failure, shown) => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- failures that are not errors are among the cases
    showLogin({ [operation]: () => Promise.reject(failure) });
    await fillIn();
    for (const name of presses) await userEvent.click(button(name));

    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(button(presses.at(-1)!)).toBeEnabled();
    expect(emailField()).toHaveValue("someone@example.test");
    expect(passwordField()).toHaveValue("secret6");
  });
});
