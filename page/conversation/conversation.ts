// The page's one manual send, wired to the real bridge, backend and speech,
// and the page's one voice input, whose transcripts it sends.
import { respondManual } from "../api";
import { startTimingLog } from "../api/timing-log";
import { authToken } from "../auth/auth-token";
import { useSettingsStore } from "../settings/settings-store";
import { manualSendSlot, userSends } from "../turn-taking/turn-taking";
import { useConversationStore } from "./conversation-store";
import { createManualSend } from "./manual-send";
import { createVoiceInput } from "../voice/voice-input";
import { speakReply } from "./reply-speech";
import { captureScreenFrames, wantsSpeech } from "./screen-frames";

export const manualSend = createManualSend({
  slot: manualSendSlot,
  getToken: authToken,
  conversation: () => useConversationStore.getState(),
  // The user's own message may bring the desktop's sharing dialog back.
  captureFrames: () => captureScreenFrames({ mayAsk: true }),
  respondManual,
  wantsSpeech: () => wantsSpeech(useSettingsStore.getState()),
  speakReply,
  userSends,
  startTimingLog,
});

// Accepted transcripts are sent exactly like typed text.
export const voiceInput = createVoiceInput((text) => manualSend.send(text));
