// The page's proactive scheduler, wired to the real bridge, backend, conversation and speech.
import { respondProactive } from "../api";
import { authToken } from "../auth/auth-token";
import { useConversationStore } from "../conversation/conversation-store";
import { isSpeaking, speakReply } from "../conversation/reply-speech";
import { captureScreenFrames, wantsSpeech } from "../conversation/screen-frames";
import { useSettingsStore } from "../settings/settings-store";
import { proactiveRequestSlot } from "../turn-taking/turn-taking";
import { startProactiveScheduler } from "./proactive-scheduler";

/** Starts the page's scheduler for the signed-in user; yields its stop. */
export function startProactiveSpeech(): () => void {
  return startProactiveScheduler(authToken, {
    slot: proactiveRequestSlot,
    isManualSendInFlight: () => useConversationStore.getState().sendStatus === "sending",
    isSpeaking,
    // A tick never brings back a sharing dialog the user declined.
    captureFrames: () => captureScreenFrames({ mayAsk: false }),
    respondProactive,
    wantsSpeech: () => wantsSpeech(useSettingsStore.getState()),
    append: (record) => useConversationStore.getState().append(record),
    speakReply,
    // Not before the user's choice is known.
    isEnabled: () => {
      const { isLoaded, proactiveEnabled } = useSettingsStore.getState();
      return isLoaded && proactiveEnabled === true;
    },
    watchEnabled: (onChange) => useSettingsStore.subscribe(onChange),
  });
}
