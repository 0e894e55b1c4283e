import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLipSync, type LipSync } from "./lip-sync";
import { playReplyAudio } from "./play-reply-audio";
import { replyOutput } from "./reply-output";

vi.mock("./lip-sync", () => ({ createLipSync: vi.fn() }));
// One element for every reply, as the real output has.
vi.mock("./reply-output", () => {
  const output = { player: document.createElement("audio") };
  return { replyOutput: vi.fn(() => output) };
});

// The player's events in any order and any number: the reply ends exactly
// once. The real player and audio graph run in the browser and e2e tests.
const AUDIO = { audioBase64: btoa("RIFF....WAVE"), audioMimeType: "" };

let players: HTMLAudioElement[];
let playResult: Promise<void>;
const idleLipSync = (): LipSync => ({
  processFrame: () => "closed",
  setGain: vi.fn(),
  playedLevel: () => 0,
  pendingMs: () => 0,
  inputEnded: vi.fn(),
  stop: vi.fn(),
});

beforeEach(() => {
  vi.clearAllMocks();
  players = [];
  vi.mocked(createLipSync).mockImplementation(idleLipSync);
  playResult = Promise.resolve();
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
    players.push(this as HTMLAudioElement);
    return playResult;
  });
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => undefined);
  URL.createObjectURL = vi.fn(() => "blob:reply");
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => vi.restoreAllMocks());

function callbacks() {
  const seen: string[] = [];
  return {
    seen,
    options: {
      onStart: () => seen.push("start"),
      onEnd: () => seen.push("end"),
    },
  };
}

describe("playReplyAudio", () => {
  it.each<[string, string[], string[]]>([
    ["ends", ["play", "ended"], ["start", "end"]],
    ["fails while playing", ["play", "error", "ended"], ["start", "end"]],
    ["is aborted by the player, then ends", ["play", "abort", "ended", "error"], ["start", "end"]],
    ["ends before it reports playing", ["ended", "play"], ["end"]],
  ])("a reply that %s calls back once each", async (_name, events, expected) => {
    const { seen, options } = callbacks();
    await playReplyAudio(AUDIO, options);
    for (const type of events) players[0].dispatchEvent(new Event(type));
    expect(seen).toEqual(expected);
    expect(players[0].getAttribute("src")).toBeNull();
    expect(URL.revokeObjectURL).toHaveBeenCalledExactlyOnceWith("blob:reply");
  });

  it("plays an empty media type as WAV at the volume asked for", async () => {
    const blobs: Blob[] = [];
    vi.mocked(URL.createObjectURL).mockImplementation((blob) => (blobs.push(blob as Blob), "blob:reply"));
    await playReplyAudio(AUDIO, { volume: 0.3 });
    expect(blobs[0].type).toBe("audio/wav");
    expect(createLipSync).toHaveBeenCalledExactlyOnceWith(replyOutput(), 0.3);
  });

  it("plays the next reply on the same element without the first reply hearing its events", async () => {
    const first = callbacks();
    const stop = new AbortController();
    await playReplyAudio(AUDIO, { ...first.options, signal: stop.signal });
    players[0].dispatchEvent(new Event("play"));
    stop.abort();
    const second = callbacks();
    await playReplyAudio(AUDIO, second.options);
    expect(players[1]).toBe(players[0]);
    for (const type of ["abort", "play", "error", "ended"]) players[1].dispatchEvent(new Event(type));
    expect([first.seen, second.seen]).toEqual([
      ["start", "end"],
      ["start", "end"],
    ]);
  });

  it("ends without playing when the audio output cannot be made", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.mocked(replyOutput).mockImplementationOnce(() => {
      throw new DOMException("no audio", "NotSupportedError");
    });
    const mouths: string[] = [];
    const { seen, options } = callbacks();
    await playReplyAudio(AUDIO, { ...options, onMouth: (mouth) => mouths.push(mouth) });
    expect([seen, mouths, players]).toEqual([["end"], ["closed"], []]);
    expect(error).toHaveBeenCalledExactlyOnceWith("[audio] playback failed", expect.any(DOMException));
  });

  it("ends at once when stopped, and not again on the player's events", async () => {
    const { seen, options } = callbacks();
    const stop = new AbortController();
    await playReplyAudio(AUDIO, { ...options, signal: stop.signal });
    players[0].dispatchEvent(new Event("play"));
    stop.abort();
    expect(seen).toEqual(["start", "end"]);
    players[0].dispatchEvent(new Event("abort"));
    expect(seen).toEqual(["start", "end"]);
  });

  it("does nothing for a reply stopped before it began", async () => {
    const { seen, options } = callbacks();
    const stop = new AbortController();
    stop.abort();
    await playReplyAudio(AUDIO, { ...options, signal: stop.signal });
    expect([seen, players]).toEqual([[], []]);
  });

  it("logs a refused start and ends", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    playResult = Promise.reject(new DOMException("no", "NotAllowedError"));
    const { seen, options } = callbacks();
    await playReplyAudio(AUDIO, options);
    expect(seen).toEqual(["end"]);
    expect(error).toHaveBeenCalledExactlyOnceWith("[audio] playback failed", expect.any(DOMException));
  });

  it("logs undecodable Base64, closes the mouth and ends without playing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const mouths: string[] = [];
    const { seen, options } = callbacks();
    await playReplyAudio({ audioBase64: "not base64!" }, { ...options, onMouth: (mouth) => mouths.push(mouth) });
    expect([seen, mouths, players]).toEqual([["end"], ["closed"], []]);
    expect(error).toHaveBeenCalledExactlyOnceWith("[audio] base64 decode failed", expect.anything());
  });

  describe("when the player ends before its sound has been heard", () => {
    let lipSync: LipSync;

    beforeEach(() => {
      vi.useFakeTimers();
      lipSync = { processFrame: () => "a", setGain: vi.fn(), playedLevel: () => 0, pendingMs: () => 1100, inputEnded: vi.fn(), stop: vi.fn() };
      vi.mocked(createLipSync).mockReturnValue(lipSync);
    });

    afterEach(() => vi.useRealTimers());

    async function endedPlayer(signal?: AbortSignal) {
      const mouths: string[] = [];
      const { seen, options } = callbacks();
      await playReplyAudio(AUDIO, { ...options, signal, onMouth: (mouth) => mouths.push(mouth) });
      players[0].dispatchEvent(new Event("play"));
      players[0].dispatchEvent(new Event("ended"));
      return { seen, mouths };
    }

    it("ends once the rest has been heard, moving the mouth until then", async () => {
      const { seen, mouths } = await endedPlayer();
      // Told, so that the mouth closes with the sound over the file's silent tail.
      expect(lipSync.inputEnded).toHaveBeenCalledOnce();
      await vi.advanceTimersByTimeAsync(1099);
      expect(seen).toEqual(["start"]);
      expect(mouths).toContain("a");
      expect(lipSync.stop).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      expect(seen).toEqual(["start", "end"]);
      expect(mouths.at(-1)).toBe("closed");
      expect(lipSync.stop).toHaveBeenCalledOnce();
    });

    it("ends at once when stopped meanwhile, and only once", async () => {
      const stop = new AbortController();
      const { seen } = await endedPlayer(stop.signal);
      await vi.advanceTimersByTimeAsync(500);
      stop.abort();
      expect(seen).toEqual(["start", "end"]);
      await vi.advanceTimersByTimeAsync(2000);
      expect(seen).toEqual(["start", "end"]);
    });
  });
});
