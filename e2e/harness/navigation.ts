import type { WebDriverSession } from "./webdriver";

/**
 * Sends the page to `target` and returns whether the page began to leave.
 * The page learns the host's decision on a navigation before the answer to a
 * command sent from a later task, and fires beforeunload at once when the
 * navigation may go on (never when it is refused), so the answer is known
 * when the command comes back.
 */
export async function pageBeganToLeave(page: WebDriverSession, target: string): Promise<boolean> {
  const { value, error } = await page.evaluate<boolean>(`new Promise((resolve, reject) => {
    let leaving = false;
    const note = () => { leaving = true; };
    addEventListener("beforeunload", note);
    location.href = ${JSON.stringify(target)};
    setTimeout(() => window.neloChatAuthStorage.getItem("sb-navigation-barrier").then(() => {
      removeEventListener("beforeunload", note);
      resolve(leaving);
    }, reject), 0);
  })`);
  if (error !== undefined) throw new Error(`navigating to ${target}: ${JSON.stringify(error)}`);
  return value!;
}
