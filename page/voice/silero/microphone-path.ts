import { Downsampler, FRAME_SAMPLES, WORKLET_PROCESSOR_NAME } from "./downsampler";

const SCRIPT_PROCESSOR_BLOCK = 4096;


const MICROPHONE: MediaStreamConstraints = {
  audio: { channelCount: 1, echoCancellation: true, autoGainControl: true, noiseSuppression: true },
};

/** The microphone feeding 16 kHz frames of 512 samples to `onFrame`. */
export interface MicrophonePath {
  /** Closes the microphone; the audio graph stays. */
  pause(): void;
  /** Opens the microphone again into the same graph. */
  reopen(): Promise<void>;
  /** Ends the frames and closes everything. */
  close(): Promise<void>;
}

interface FrameSource {
  node: AudioNode;
  shutDown(): void;
}

/**
 * Opens the microphone at the device's rate and downsamples it: on the audio
 * thread in a worklet where there are worklets, else in a script processor
 * on the page thread.
 */
export async function openMicrophonePath(workletUrl: string, onFrame: (frame: Float32Array) => void): Promise<MicrophonePath> {
  let stream = await navigator.mediaDevices.getUserMedia(MICROPHONE);
  const context = new AudioContext();
  let source: MediaStreamAudioSourceNode | null = null;
  try {
    const frames = context.audioWorklet ? await workletSource(context, workletUrl, onFrame) : scriptProcessorSource(context, onFrame);
    // Connected to the output so that it runs; it writes nothing, so the output is silence.
    frames.node.connect(context.destination);
    const connect = () => {
      source = context.createMediaStreamSource(stream);
      source.connect(frames.node);
    };
    connect();
    const closeMicrophone = () => {
      for (const track of stream.getTracks()) track.stop();
      source?.disconnect();
      source = null;
    };
    return {
      pause: closeMicrophone,
      async reopen() {
        stream = await navigator.mediaDevices.getUserMedia(MICROPHONE);
        connect();
      },
      async close() {
        frames.shutDown();
        closeMicrophone();
        await context.close();
      },
    };
  } catch (error) {
    // The microphone must not stay open behind a failed start.
    for (const track of stream.getTracks()) track.stop();
    void context.close();
    throw error;
  }
}

async function workletSource(context: AudioContext, workletUrl: string, onFrame: (frame: Float32Array) => void): Promise<FrameSource> {
  await context.audioWorklet.addModule(workletUrl);
  const node = new AudioWorkletNode(context, WORKLET_PROCESSOR_NAME, { processorOptions: { frameSamples: FRAME_SAMPLES } });
  node.port.onmessage = (event: MessageEvent<Float32Array>) => onFrame(event.data);
  return {
    node,
    shutDown() {
      node.port.postMessage("stop");
      node.port.onmessage = null;
      node.disconnect();
    },
  };
}

function scriptProcessorSource(context: AudioContext, onFrame: (frame: Float32Array) => void): FrameSource {
  const node = context.createScriptProcessor(SCRIPT_PROCESSOR_BLOCK, 1, 1);
  const downsampler = new Downsampler(context.sampleRate);
  node.onaudioprocess = (event) => {
    for (const frame of downsampler.push(event.inputBuffer.getChannelData(0))) onFrame(frame);
  };
  return {
    node,
    shutDown() {
      node.onaudioprocess = null;
      node.disconnect();
    },
  };
}
