// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { VoiceCallbacks } from "../engine";
import { CaptureWiring, MAX_UTTERANCE_MS, PRE_ROLL_FRAMES } from "./capture-wiring";
import { FrameProcessor } from "./frame-processor";

// A processor wired to the contract, driven by scripted probabilities; the
// cap timer is a fake that the test fires, and a restart pauses and resumes
// the processor as the engine does.
function setUp() {
  const events: string[] = [];
  const segments: number[] = [];
  let frameIndex = 0;
  const indexOf = new Map<Float32Array, number>();
  let capRun: (() => void) | null = null;
  let capMs = 0;
  const callbacks: VoiceCallbacks = {
    onStateChange: (state) => events.push(state),
    onLevel: () => {},
    onSpeechAudio: (frame) => events.push(`audio ${indexOf.get(frame)}`),
    onSpeechRealStart: () => events.push("real start"),
    onSegmentAborted: () => events.push("aborted"),
    onSegment: (wav) => {
      segments.push((wav.size - 44) / 2 / 512);
      events.push("segment");
    },
  };
  const wiring = new CaptureWiring(
    callbacks,
    {
      set: (run, ms) => {
        capRun = run;
        capMs = ms;
      },
      clear: () => (capRun = null),
    },
    async () => {
      processor.active = false;
      processor.endUtterance();
      processor.reset();
      if (!wiring.stopped) processor.active = true;
    },
  );
  const processor = new FrameProcessor(wiring.events);
  processor.active = true;
  return {
    events,
    segments,
    wiring,
    processor,
    feed(probability: number, count = 1) {
      for (let i = 0; i < count; i++) {
        const frame = new Float32Array(512);
        indexOf.set(frame, frameIndex++);
        processor.process(frame, probability);
      }
    },
    fireCap() {
      expect(capMs).toBe(MAX_UTTERANCE_MS);
      capRun?.();
    },
    get capArmed() {
      return capRun !== null;
    },
  };
}

/** Folds runs of "audio n" into "audio a-b". */
const folded = (events: string[]) =>
  events.reduce<string[]>((out, event) => {
    const last = out.at(-1)?.match(/^audio (\d+)(?:-(\d+))?$/);
    const index = event.match(/^audio (\d+)$/)?.[1];
    if (last && index && Number(last[2] ?? last[1]) + 1 === Number(index)) out[out.length - 1] = `audio ${last[1]}-${index}`;
    else out.push(index ? `audio ${index}` : event);
    return out;
  }, []);

describe("capture wiring", () => {
  it("streams the 25-frame pre-roll ending with the starting frame, then every frame; the segment keeps one pad frame more", () => {
    const run = setUp();
    run.feed(0.1, 40);
    run.feed(0.9, 10);
    run.feed(0.1, 18);
    expect(PRE_ROLL_FRAMES).toBe(25);
    expect(folded(run.events)).toEqual(["speaking", "audio 16-46", "real start", "audio 47-67", "listening", "segment"]);
    expect(run.segments).toEqual([25 + 10 + 18]);
    expect(run.capArmed).toBe(false);
  });

  it("reports a misfire as aborted and then listening", () => {
    const run = setUp();
    run.feed(0.9, 2);
    run.feed(0.1, 18);
    expect(folded(run.events)).toEqual(["speaking", "audio 0-19", "aborted", "listening"]);
  });

  it("cuts an utterance at the cap, delivers it and listens afresh", async () => {
    const run = setUp();
    run.feed(0.9, 100);
    run.fireCap();
    await Promise.resolve();
    expect(folded(run.events)).toEqual(["speaking", "audio 0-6", "real start", "audio 7-99", "listening", "segment"]);
    run.feed(0.9, 1);
    expect(folded(run.events).slice(6)).toEqual(["speaking", "audio 100"]);
    expect(run.segments).toEqual([100]);
  });

  it("does not restart after a stop; stopping mid-utterance delivers what was heard", async () => {
    const run = setUp();
    run.feed(0.9, 8);
    run.wiring.stop();
    expect(run.capArmed).toBe(false);
    run.processor.endUtterance();
    expect(run.segments).toEqual([8]);
  });
});
