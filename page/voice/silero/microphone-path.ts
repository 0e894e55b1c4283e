import { openMicrophone } from "../microphone";
import { Downsampler, FRAME_SAMPLES, WORKLET_PROCESSOR_NAME } from "./downsampler";

const SCRIPT_PROCESSOR_BLOCK = 4096;

/** Where the frames go; it may fall behind a slow or busy machine. */
export interface FrameSink {
  push(frame: Float32Array): void;
  /** True while frames handed over earlier are still being evaluated. */
  readonly busy: boolean;
  /** Counts frames left out because the sink was busy. */
  skipped(frames: number): void;
}

/** The microphone feeding 16 kHz frames of 512 samples to a sink. */
export interface MicrophonePath {
  /** Closes the microphone; the audio graph stays. */
  pause(): void;
  /** Opens the microphone again into the same graph, unless paused or closed meanwhile. */
  reopen(): Promise<void>;
  /** Ends the frames and closes everything. */
  close(): Promise<void>;
}

interface FrameSource {
  node: AudioNode;
  shutDown(): void;
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/**
 * Opens the microphone at the device's rate and downsamples it: on the audio
 * thread in a worklet where there are worklets, else in a script processor
 * on the page thread. Rejects as the microphone or the worklet module does.
 */
export async function openMicrophonePath(workletUrl: string, sink: FrameSink): Promise<MicrophonePath> {
  let stream = await openMicrophone();
  const context = new AudioContext();
  let source: MediaStreamAudioSourceNode | null = null;
  // Bumped whenever the microphone is closed, so that a reopen still under way knows it came too late.
  let closings = 0;
  let closed = false;
  try {
    const frames = context.audioWorklet ? await workletSource(context, workletUrl, sink) : scriptProcessorSource(context, sink);
    // Connected to the output so that it runs; it writes nothing, so the output is silence.
    frames.node.connect(context.destination);
    const connect = () => {
      source = context.createMediaStreamSource(stream);
      source.connect(frames.node);
    };
    connect();
    const closeMicrophone = () => {
      closings += 1;
      stopTracks(stream);
      source?.disconnect();
      source = null;
    };
    return {
      pause: closeMicrophone,
      async reopen() {
        if (closed) return;
        const asked = closings;
        const reopened = await openMicrophone();
        if (closed || asked !== closings) {
          // Switched off while the microphone opened: it must not stay open.
          stopTracks(reopened);
          return;
        }
        stream = reopened;
        connect();
      },
      async close() {
        closed = true;
        frames.shutDown();
        closeMicrophone();
        await context.close();
      },
    };
  } catch (error) {
    // The microphone must not stay open behind a failed start.
    stopTracks(stream);
    void context.close();
    throw error;
  }
}

async function workletSource(context: AudioContext, workletUrl: string, sink: FrameSink): Promise<FrameSource> {
  await context.audioWorklet.addModule(workletUrl);
  const node = new AudioWorkletNode(context, WORKLET_PROCESSOR_NAME, { processorOptions: { frameSamples: FRAME_SAMPLES } });
  node.port.onmessage = (event: MessageEvent<Float32Array>) => sink.push(event.data);
  return {
    node,
    shutDown() {
      node.port.postMessage("stop");
      node.port.onmessage = null;
      node.disconnect();
    },
  };
}

function scriptProcessorSource(context: AudioContext, sink: FrameSink): FrameSource {
  const node = context.createScriptProcessor(SCRIPT_PROCESSOR_BLOCK, 1, 1);
  const downsampler = new Downsampler(context.sampleRate);
  node.onaudioprocess = (event) => {
    const block = event.inputBuffer.getChannelData(0);
    // The page thread is behind: leave this block out rather than queue it.
    if (sink.busy) sink.skipped(downsampler.skip(block));
    else for (const frame of downsampler.push(block)) sink.push(frame);
  };
  return {
    node,
    shutDown() {
      node.onaudioprocess = null;
      node.disconnect();
    },
  };
}
