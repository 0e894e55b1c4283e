import type { ProactiveReply, ReplyAudio, TokenGetter } from "../api";
import type { Frame } from "../bridge/capture";
import type { MessageRecord } from "../conversation/conversation-store";
import { deliverReply } from "../conversation/deliver-reply";
import type { AbortSlot } from "../turn-taking/abort-slot";
import { InFlightGuard } from "./in-flight-guard";

export const TICK_INTERVAL_MS = 15_000;

export interface ProactiveDeps {
  slot: AbortSlot;
  isManualSendInFlight(): boolean;
  isSpeaking(): boolean;
  captureFrames(): Promise<Frame[]>;
  respondProactive(getToken: TokenGetter, frames: Frame[], synthesizeAudio: boolean, signal: AbortSignal): Promise<ProactiveReply>;
  /** Whether the reply should carry speech, from the settings as they are now. */
  wantsSpeech(): boolean;
  append(record: MessageRecord): void;
  speakReply(audio: ReplyAudio): void;
  /** Whether the user lets the companion speak up, and so see the screen for it. */
  isEnabled(): boolean;
  /** Calls back whenever `isEnabled` may have changed; yields the unsubscribe. */
  watchEnabled(onChange: () => void): () => void;
}

/**
 * Offers the backend the chance to speak up every 15 seconds while the user
 * lets it, the first time 15 seconds after activation or after being switched
 * on. Switched off, it captures and sends nothing and aborts a request under
 * way. Yields the stop, which lets a running tick finish.
 */
export function startProactiveScheduler(getToken: TokenGetter, deps: ProactiveDeps): () => void {
  const guard = new InFlightGuard();
  let timer: ReturnType<typeof setInterval> | undefined;

  async function tick(): Promise<void> {
    // In this order: the guard is only taken when the user is not being answered.
    if (deps.isManualSendInFlight() || deps.isSpeaking() || !guard.acquire()) return;
    const handle = deps.slot.replace();
    const { signal } = handle;
    try {
      const frames = await deps.captureFrames();
      // Aborted while capturing (switched off, or the user took over): the frames go nowhere.
      if (frames.length === 0 || signal.aborted) return;
      const reply = await deps.respondProactive(getToken, frames, deps.wantsSpeech(), signal);
      if (signal.aborted) return;
      if (reply.didRespond !== true) {
        console.debug("[proactive] judge declined", reply.proactiveJudge);
        return;
      }
      deliverReply(reply, "proactive", deps);
    } catch (error) {
      if (!signal.aborted) console.warn("[proactive] tick failed", error);
    } finally {
      deps.slot.release(handle);
      guard.release();
    }
  }

  function stopTicks(): void {
    clearInterval(timer);
    timer = undefined;
  }

  function followSetting(): void {
    const enabled = deps.isEnabled();
    if (enabled && timer === undefined) timer = setInterval(() => void tick(), TICK_INTERVAL_MS);
    if (!enabled && timer !== undefined) {
      stopTicks();
      deps.slot.abort();
    }
  }

  followSetting();
  const unwatch = deps.watchEnabled(followSetting);
  return () => {
    unwatch();
    stopTicks();
  };
}
