import type { Frame } from "../bridge/capture";
import { sendBackendRequest, throwIfFailed } from "./backend-request";
import type { ProactiveReply, Reply } from "./reply";
import { buildRespondForm } from "./respond-form";
import { startTimingLog } from "./timing-log";
import { requireToken, type TokenGetter } from "./token";

export function respondManual(getToken: TokenGetter, frames: readonly Frame[], text: string, synthesizeAudio: boolean, signal?: AbortSignal): Promise<Reply> {
  return respond(getToken, "/api/respond/manual", frames, synthesizeAudio, text, signal);
}

export function respondProactive(getToken: TokenGetter, frames: readonly Frame[], synthesizeAudio: boolean, signal?: AbortSignal): Promise<ProactiveReply> {
  return respond(getToken, "/api/respond/proactive", frames, synthesizeAudio, undefined, signal);
}

async function respond<T extends Reply>(
  getToken: TokenGetter,
  path: string,
  frames: readonly Frame[],
  synthesizeAudio: boolean,
  text: string | undefined,
  signal: AbortSignal | undefined,
): Promise<T> {
  const timing = startTimingLog();
  const token = await requireToken(getToken);
  timing.step("respond.getToken");
  const form = buildRespondForm(frames, synthesizeAudio, text);
  timing.step("respond.buildFormData");
  const response = await sendBackendRequest(token, { method: "POST", path, body: form, signal });
  timing.step(`respond.fetch.${path}`);
  await throwIfFailed(response, "respond failed: ");
  const reply = (await response.json()) as T;
  timing.step("respond.parseJson");
  timing.total("respond.total");
  return reply;
}
