// The page's one manual send, wired to the real bridge, backend and speech.
import { respondManual } from "../api";
import { startTimingLog } from "../api/timing-log";
import { abortProactiveRequest } from "../proactive/proactive-request-slot";
import { useSettingsStore } from "../settings/settings-store";
import { stopSpeech } from "../speech/stop-speech";
import { useConversationStore } from "./conversation-store";
import { createManualSend } from "./manual-send";
import { manualSendSlot } from "./manual-send-slot";
import { speakReply } from "./reply-speech";
import { captureScreenFrames, wantsSpeech } from "./screen-frames";

export const manualSend = createManualSend({
  slot: manualSendSlot,
  conversation: () => useConversationStore.getState(),
  // The user's own message may bring the desktop's sharing dialog back.
  captureFrames: () => captureScreenFrames({ mayAsk: true }),
  respondManual,
  wantsSpeech: () => wantsSpeech(useSettingsStore.getState()),
  speakReply,
  stopSpeech,
  abortProactiveRequest,
  startTimingLog,
});
