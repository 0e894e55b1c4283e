import type { Reply, ReplyAudio, TokenGetter } from "../api";
import type { TimingLog } from "../api/timing-log";
import type { Frame } from "../bridge/capture";
import type { AbortSlot } from "../turn-taking/abort-slot";
import { newMessage, type ConversationState } from "./conversation-store";
import { deliverReply } from "./deliver-reply";

export const NO_FRAMES_TEXT = "画面キャプチャが取得できません。macOS の画面収録権限を確認してください。";

export interface ManualSendDeps {
  slot: AbortSlot;
  /** The signed-in user's token, read when a send starts. */
  getToken: TokenGetter;
  conversation(): Pick<ConversationState, "append" | "setSendStatus">;
  captureFrames(): Promise<Frame[]>;
  respondManual(getToken: TokenGetter, frames: Frame[], text: string, synthesizeAudio: boolean, signal: AbortSignal): Promise<Reply>;
  /** Whether the reply should carry speech, from the settings as they are now. */
  wantsSpeech(): boolean;
  speakReply(audio: ReplyAudio): void;
  /** Tells the turn-taking that the user sends: the companion gives way. */
  userSends(): void;
  startTimingLog(): TimingLog;
}

export interface ManualSend {
  /** Sends the text with fresh frames; the caller does not wait. */
  send(text: string): void;
  /** Sends the last text again when there is one and no send is in flight. */
  retry(): void;
}

const PREFIX = "manual.";

export function createManualSend(deps: ManualSendDeps): ManualSend {
  const { slot } = deps;
  let lastText: string | null = null;

  async function run(handle: AbortController, text: string): Promise<void> {
    const { signal } = handle;
    const timing = deps.startTimingLog();
    const conversation = deps.conversation();
    try {
      const frames = await deps.captureFrames();
      if (signal.aborted) return;
      timing.step(`${PREFIX}captureFrames`);
      if (frames.length === 0) throw new Error(NO_FRAMES_TEXT);

      const reply = await deps.respondManual(deps.getToken, frames, text, deps.wantsSpeech(), signal);
      if (signal.aborted) return;
      timing.step(`${PREFIX}respondManual`);

      deliverReply(reply, "manual", { append: conversation.append, speakReply: deps.speakReply });
      timing.step(`${PREFIX}playLatestAudioStart`);
      timing.total(`${PREFIX}total`);
      lastText = null;
      conversation.setSendStatus("done");
    } catch (error) {
      if (signal.aborted) return;
      console.error("[chat] manual send failed", error);
      conversation.setSendStatus("error");
    } finally {
      // A send replaced by a newer one finds another handle here and leaves the slot and the status to it.
      if (slot.release(handle) && signal.aborted) conversation.setSendStatus("idle");
    }
  }

  function send(text: string): void {
    // Aborts the send in flight, if any.
    const handle = slot.replace();
    deps.userSends();

    lastText = text;
    const conversation = deps.conversation();
    conversation.setSendStatus("sending");
    conversation.append(newMessage("user", "manual", text));
    void run(handle, text);
  }

  return {
    send,
    retry() {
      if (lastText !== null && slot.isVacant()) send(lastText);
    },
  };
}
