import type { StopCapture } from "../voice/engine";
import { startVoiceCapture } from "../voice/start-voice-capture";

// Runs voice capture on the browser's microphone and records what it reports,
// for the real-browser test: segments by their length in samples.
const probe = {
  events: [] as string[],
  segmentSamples: [] as number[],
  stop: null as StopCapture | null,
  async start(): Promise<void> {
    probe.stop = await startVoiceCapture({
      onStateChange: (state) => probe.events.push(state),
      onLevel: () => {},
      onSpeechAudio: () => {},
      onSpeechRealStart: () => probe.events.push("real start"),
      onSegmentAborted: () => probe.events.push("aborted"),
      onSegment: (wav) => {
        probe.segmentSamples.push((wav.size - 44) / 2);
        probe.events.push("segment");
      },
    });
  },
};

Object.assign(window, { voiceProbe: probe });
