// A reply audio record as the devstack backend sends it: espeak-ng speech, Base64 WAV.
import { synthesize } from "../../tools/devstack/src/speech";
import type { ReplyAudio } from "../api/reply";

export async function synthesizedReply(audioMimeType: string): Promise<ReplyAudio> {
  const spoken = await synthesize("こんにちは、きょうも いい てんき だね");
  if ("error" in spoken) throw new Error(spoken.error);
  return { audioBase64: spoken.wav.toString("base64"), audioMimeType, text: "" };
}
