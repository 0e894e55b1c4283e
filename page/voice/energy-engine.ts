import type { StopCapture, VoiceCallbacks } from "./engine";
import { EnergyDetector, FRAME_SAMPLES } from "./energy-detector";
import { openMicrophone } from "./microphone";

const SAMPLE_RATE = 16000;

/** The fallback engine: the energy detector on the microphone, one script-processor block per frame. */
export async function startEnergyVoiceCapture(callbacks: VoiceCallbacks): Promise<StopCapture> {
  const stream = await openMicrophone();
  let context: AudioContext | undefined;
  try {
    context = new AudioContext({ sampleRate: SAMPLE_RATE });
    const source = context.createMediaStreamSource(stream);
    // Connected to the output so that it runs; it writes nothing, so the output is silence.
    const processor = context.createScriptProcessor(FRAME_SAMPLES, 1, 1);
    const detector = new EnergyDetector(callbacks, context.sampleRate);
    processor.onaudioprocess = (event) => detector.push(new Float32Array(event.inputBuffer.getChannelData(0)));
    source.connect(processor);
    processor.connect(context.destination);
    callbacks.onStateChange("listening");
    const running = context;
    return () => {
      processor.onaudioprocess = null;
      source.disconnect();
      processor.disconnect();
      for (const track of stream.getTracks()) track.stop();
      void running.close();
    };
  } catch (error) {
    // The microphone must not stay open behind a failed start.
    for (const track of stream.getTracks()) track.stop();
    void context?.close();
    throw error;
  }
}
