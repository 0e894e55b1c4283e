// On speakers the microphone hears the companion too, and the echo canceller
// lets part of it through: a lot while it first learns the room, a little
// later. While the app speaks, and just after, a frame counts as the user
// only when it stands clearly above the echo expected from what plays, and an
// utterance is confirmed only once some of its frames stood above anything
// the canceller lets through. When nothing plays the detector is left as it is.

import { NEGATIVE_THRESHOLD, POSITIVE_THRESHOLD, type ProbabilityGate } from "./frame-processor";

/** Played levels remembered, 32 ms each: the way from the speakers back through the canceller, and the reply's last echo (0.8 s). */
export const ECHO_WINDOW_FRAMES = 25;
/** How far above the expected echo a frame must be to count as the user (6 dB). */
export const MARGIN = 2;
/** Without fresh echo heard, the expected share of it falls by 6 dB per second of playback. */
export const DECAY_PER_FRAME = 10 ** ((-6 / 20) * 0.032);
/** About 2 s of playback, after which the canceller has learned the room. */
export const LEARNING_FRAMES = 62;
/**
 * Once the canceller has learned, the expected share stays at or under -12 dB:
 * heard through it, the user's own voice would otherwise pass for echo and
 * keep the gate shut for a whole reply.
 */
export const SETTLED_SHARE = 0.25;
/** The expected share never falls under -26 dB: the canceller lets through bursts of echo when the sound changes. */
export const FLOOR_SHARE = 0.05;
/**
 * A speech frame at or above -10.5 dB of the played level is clearly the
 * user: what passes the canceller of its echo stays under that, while the
 * user's first words reach it before the canceller muffles them.
 */
export const CLEAR_SHARE = 0.3;
/** Clear speech frames an utterance needs, while the app speaks, to be confirmed as the user's. */
export const CLEAR_FRAMES = 3;

export class OwnVoiceGate implements ProbabilityGate {
  /** The expected share of the played level that reaches the detector; a fresh canceller may let all of it through. */
  private share = 1;
  private playedFrames = 0;
  private readonly window: number[] = [];
  private utteranceStartedInQuiet = false;
  private clearFrames = 0;
  private reference = 0;

  /** `playedLevel` reads the level of what the app says now, 0 while it is silent. */
  constructor(private readonly playedLevel: () => number) {}

  /**
   * The speech probability the detector goes on with for a frame of this
   * level: 0 when the frame may be the app's own voice. An utterance that
   * began while nothing played, or that was clearly heard over the app, is
   * the user's, and is left alone until it ends.
   */
  admit(frameLevel: number, probability: number, utteranceInProgress: boolean): number {
    const played = this.playedLevel();
    this.window.push(played);
    if (this.window.length > ECHO_WINDOW_FRAMES) this.window.shift();
    const reference = Math.max(...this.window);
    this.reference = reference;
    if (!utteranceInProgress) {
      this.utteranceStartedInQuiet = reference === 0;
      this.clearFrames = 0;
    }
    if (reference === 0) return probability;

    if (played > 0) this.playedFrames += 1;
    const learned = this.playedFrames >= LEARNING_FRAMES;
    const admitted = frameLevel >= reference * this.share * MARGIN;
    // What passed for echo shows how much of it the canceller lets through
    // now. Once it has learned the room, the model tells its faint rest from
    // speech, and speech held back here is more likely the user, muffled by
    // the canceller while both talk, than echo.
    if (!admitted && (!learned || probability < NEGATIVE_THRESHOLD)) this.share = Math.max(this.share, frameLevel / reference);
    const ceiling = learned ? SETTLED_SHARE : 1;
    this.share = Math.min(ceiling, Math.max(FLOOR_SHARE, this.share * DECAY_PER_FRAME));
    const passed = admitted || (utteranceInProgress && this.isUsers()) ? probability : 0;
    if (passed >= POSITIVE_THRESHOLD && frameLevel >= reference * CLEAR_SHARE) this.clearFrames += 1;
    return passed;
  }

  /** Whether the utterance in progress may be confirmed: always once the app's echo has passed. */
  confirms(): boolean {
    return this.reference === 0 || this.isUsers();
  }

  // Begun in quiet, or clearly above the echo at some point: then the rest of
  // it is the user's too, however much the canceller muffles it.
  private isUsers(): boolean {
    return this.utteranceStartedInQuiet || this.clearFrames >= CLEAR_FRAMES;
  }
}
