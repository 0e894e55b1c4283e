// The audio-thread half of the microphone path: 16 kHz frames posted to the page.
import { Downsampler, WORKLET_PROCESSOR_NAME } from "./downsampler";

declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;
declare const sampleRate: number;

class VadDownsamplerProcessor extends AudioWorkletProcessor {
  private readonly downsampler = new Downsampler(sampleRate);
  private stopped = false;

  constructor() {
    super();
    this.port.onmessage = (event: MessageEvent) => {
      if (event.data === "stop") this.stopped = true;
    };
  }

  process(inputs: Float32Array[][]): boolean {
    if (this.stopped) return false;
    const channel = inputs[0]?.[0];
    if (channel) {
      for (const frame of this.downsampler.push(channel)) this.port.postMessage(frame, [frame.buffer]);
    }
    return true;
  }
}

registerProcessor(WORKLET_PROCESSOR_NAME, VadDownsamplerProcessor);
