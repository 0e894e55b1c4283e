// A driven page (WebDriver sets navigator.webdriver) gets the manual send on
// window.velkaConversation, so tests can send as a transcript would, also
// while the inputs refuse because a send is in flight.
// Pages nobody drives get nothing.
import { manualSend } from "./conversation";

declare global {
  interface Window {
    velkaConversation?: { send(text: string): void };
  }
}

export function exposeConversationToAutomation(): void {
  if (!navigator.webdriver) return;
  window.velkaConversation = { send: manualSend.send };
}
