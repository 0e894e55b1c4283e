import type { Frame } from "../bridge/capture";

export function buildRespondForm(frames: readonly Frame[], synthesizeAudio: boolean, text?: string): FormData {
  const form = new FormData();
  frames.forEach((frame, index) => {
    // Frame bytes never live in shared memory, so the cast only narrows the buffer type.
    const image = new Blob([frame.imageBytes as Uint8Array<ArrayBuffer>], { type: frame.mimeType });
    // The backend expects .jpg names whatever the frame's actual type.
    form.append("screenImage", image, `screen-${index}.jpg`);
  });
  if (text !== undefined) form.append("text", text);
  form.append("synthesizeAudio", synthesizeAudio ? "true" : "false");
  return form;
}
