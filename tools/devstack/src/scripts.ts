// Scripted answers that tests queue per backend endpoint through the control
// API, and the options of the stand-ins. Each request to an endpoint takes
// the next step of its queue; with an empty queue the default answer is given.
import { HttpError } from "./http.ts";

export const SCRIPT_ENDPOINTS = ["manual", "proactive", "transcribe", "stream", "settings-get", "settings-patch", "update-manifest"] as const;
export type ScriptEndpoint = (typeof SCRIPT_ENDPOINTS)[number];

/** Fields every HTTP step may carry. */
export interface HttpStep {
  /** HTTP status of the answer (default 200, or 500 with `error`). */
  status?: number;
  /** Wait before answering. */
  delayMs?: number;
  /** Never answer (the request hangs until the client gives up). */
  stall?: boolean;
  /** Close the connection without any answer. */
  drop?: boolean;
  /** Answer exactly this JSON body. */
  json?: unknown;
  /** Answer this HTML body (text/html). */
  html?: string;
  /** Answer `{"error": <text>}`. */
  error?: string;
}

export type AudioMode = "auto" | "speech" | "none" | { audioBase64?: string; audioMimeType?: string; text?: string };

export interface ReplyStep extends HttpStep {
  /** Top-level reply text; null leaves `text` out. */
  text?: string | null;
  /** auto: speech when synthesizeAudio is true; speech: always; none: never; an object: sent as `audio` verbatim. */
  audio?: AudioMode;
  /** Text spoken and put into `audio.text` (default: `text`); null leaves `audio.text` out. */
  audioText?: string | null;
  didRespond?: boolean;
  proactiveJudge?: unknown;
}

export interface TranscribeStep extends HttpStep {
  text?: string;
}

export interface StreamStep {
  /** Refuse the WebSocket upgrade with this HTTP status and a JSON `error` body. */
  reject?: { status: number; error?: string };
  /** Transcript pieces sent after finalize, each as {"type":"transcript","text":piece}. */
  transcripts?: string[];
  /** Raw messages sent after finalize instead of `transcripts`: a string as text, an object as JSON, {binary: n} as n zero bytes. */
  messages?: unknown[];
  /** Wait after finalize before the first message. */
  delayMs?: number;
  /** Wait between messages. */
  pieceDelayMs?: number;
  /** Close code after the messages (default 1000). */
  closeCode?: number;
  closeReason?: string;
  /** After finalize send nothing and never close. */
  stall?: boolean;
  /** After the messages drop the connection without a close frame (client sees 1006). */
  terminate?: boolean;
  /** Close before any finalize: after `afterMs` from open and/or after `afterBytes` of audio. */
  closeBeforeFinalize?: { afterMs?: number; afterBytes?: number; code?: number; reason?: string; terminate?: boolean };
}

export type Step = ReplyStep | TranscribeStep | StreamStep | HttpStep;

export interface Options {
  /** Lifetime of access tokens. */
  accessTokenExpirySeconds: number;
  /** Sign-up sends a confirmation e-mail (true) or signs in at once (false). */
  signupRequiresConfirmation: boolean;
  /** A rotated refresh token may be used again within this window. */
  refreshTokenReuseIntervalSeconds: number;
  /** An auth code must be exchanged within this time. */
  flowStateExpirySeconds: number;
  /** The Google account the stand-in "signs in" at /authorize. */
  googleEmail: string;
  /** When set, the next /authorize redirects with this error instead of a code (once). */
  nextGoogleError: { error_description: string; error?: string; error_code?: string } | null;
  /** Without a script, proactive requests stay silent or respond. */
  proactiveDefault: "silent" | "respond";
}

export function defaultOptions(): Options {
  return {
    accessTokenExpirySeconds: 3600,
    signupRequiresConfirmation: true,
    refreshTokenReuseIntervalSeconds: 10,
    flowStateExpirySeconds: 300,
    googleEmail: "demo@velka.local",
    nextGoogleError: null,
    proactiveDefault: "silent",
  };
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const bad = (message: string) => new HttpError(400, message);

function checkKeys(step: Record<string, unknown>, allowed: string[], where: string): void {
  for (const key of Object.keys(step)) {
    if (!allowed.includes(key)) throw bad(`${where}: unknown field "${key}" (allowed: ${allowed.join(", ")})`);
  }
}
function checkInt(value: unknown, name: string, min: number, max: number): void {
  if (value === undefined) return;
  if (!Number.isInteger(value) || (value as number) < min || (value as number) > max) {
    throw bad(`${name} must be an integer from ${min} to ${max}`);
  }
}
function checkType(value: unknown, name: string, type: "string" | "boolean", nullable = false): void {
  if (value === undefined || (nullable && value === null)) return;
  if (typeof value !== type) throw bad(`${name} must be a ${type}${nullable ? " or null" : ""}`);
}

/** Close codes a server may send (RFC 6455, as the ws library accepts them). */
export function validCloseCode(code: number): boolean {
  return (code >= 1000 && code <= 1014 && code !== 1004 && code !== 1005 && code !== 1006) || (code >= 3000 && code <= 4999);
}
function checkCloseCode(value: unknown, name: string): void {
  if (value === undefined) return;
  if (!Number.isInteger(value) || !validCloseCode(value as number)) {
    throw bad(`${name} must be a close code a server may send (1000-1003, 1007-1014, 3000-4999)`);
  }
}
function checkReason(value: unknown, name: string): void {
  checkType(value, name, "string");
  if (typeof value === "string" && Buffer.byteLength(value) > 123) throw bad(`${name} must be at most 123 bytes`);
}

const HTTP_FIELDS = ["status", "delayMs", "stall", "drop", "json", "html", "error"];

function checkHttpStep(step: Record<string, unknown>): void {
  checkInt(step.status, "status", 100, 599);
  checkInt(step.delayMs, "delayMs", 0, 600_000);
  checkType(step.stall, "stall", "boolean");
  checkType(step.drop, "drop", "boolean");
  checkType(step.html, "html", "string");
  checkType(step.error, "error", "string");
}

/** Validates one step for an endpoint; throws HttpError(400) with the reason. */
export function validateStep(endpoint: ScriptEndpoint, step: unknown): Step {
  if (!isObject(step)) throw bad("a step must be a JSON object");
  const where = `step for ${endpoint}`;
  switch (endpoint) {
    case "manual":
    case "proactive": {
      const extra = ["text", "audio", "audioText"];
      if (endpoint === "proactive") extra.push("didRespond", "proactiveJudge");
      checkKeys(step, [...HTTP_FIELDS, ...extra], where);
      checkHttpStep(step);
      checkType(step.text, "text", "string", true);
      checkType(step.audioText, "audioText", "string", true);
      checkType(step.didRespond, "didRespond", "boolean");
      const audio = step.audio;
      if (audio !== undefined && !["auto", "speech", "none"].includes(audio as string) && !isObject(audio)) {
        throw bad('audio must be "auto", "speech", "none" or an object');
      }
      return step as ReplyStep;
    }
    case "transcribe":
      checkKeys(step, [...HTTP_FIELDS, "text"], where);
      checkHttpStep(step);
      checkType(step.text, "text", "string");
      return step as TranscribeStep;
    case "settings-get":
    case "settings-patch":
    case "update-manifest":
      checkKeys(step, HTTP_FIELDS, where);
      checkHttpStep(step);
      return step as HttpStep;
    case "stream": {
      checkKeys(
        step,
        ["reject", "transcripts", "messages", "delayMs", "pieceDelayMs", "closeCode", "closeReason", "stall", "terminate", "closeBeforeFinalize"],
        where,
      );
      if (step.reject !== undefined) {
        if (!isObject(step.reject)) throw bad("reject must be an object {status, error?}");
        checkKeys(step.reject, ["status", "error"], "reject");
        checkInt(step.reject.status, "reject.status", 400, 599);
        if (step.reject.status === undefined) throw bad("reject.status is required");
        checkType(step.reject.error, "reject.error", "string");
      }
      if (step.transcripts !== undefined) {
        if (!Array.isArray(step.transcripts) || !step.transcripts.every((t) => typeof t === "string")) {
          throw bad("transcripts must be an array of strings");
        }
      }
      if (step.messages !== undefined && !Array.isArray(step.messages)) throw bad("messages must be an array");
      checkInt(step.delayMs, "delayMs", 0, 600_000);
      checkInt(step.pieceDelayMs, "pieceDelayMs", 0, 600_000);
      checkCloseCode(step.closeCode, "closeCode");
      checkReason(step.closeReason, "closeReason");
      checkType(step.stall, "stall", "boolean");
      checkType(step.terminate, "terminate", "boolean");
      const early = step.closeBeforeFinalize;
      if (early !== undefined) {
        if (!isObject(early)) throw bad("closeBeforeFinalize must be an object");
        checkKeys(early, ["afterMs", "afterBytes", "code", "reason", "terminate"], "closeBeforeFinalize");
        checkInt(early.afterMs, "closeBeforeFinalize.afterMs", 0, 600_000);
        checkInt(early.afterBytes, "closeBeforeFinalize.afterBytes", 0, 1 << 30);
        checkCloseCode(early.code, "closeBeforeFinalize.code");
        checkReason(early.reason, "closeBeforeFinalize.reason");
        checkType(early.terminate, "closeBeforeFinalize.terminate", "boolean");
      }
      return step as StreamStep;
    }
  }
}

export class ScriptQueues {
  private queues = new Map<ScriptEndpoint, Step[]>();

  push(endpoint: ScriptEndpoint, steps: Step[]): number {
    const queue = this.queues.get(endpoint) ?? [];
    queue.push(...steps);
    this.queues.set(endpoint, queue);
    return queue.length;
  }

  take<T extends Step>(endpoint: ScriptEndpoint): T | null {
    const queue = this.queues.get(endpoint);
    return (queue?.shift() as T | undefined) ?? null;
  }

  snapshot(): Record<string, Step[]> {
    return Object.fromEntries(SCRIPT_ENDPOINTS.map((e) => [e, [...(this.queues.get(e) ?? [])]]));
  }

  clear(endpoint?: ScriptEndpoint): void {
    if (endpoint) this.queues.delete(endpoint);
    else this.queues.clear();
  }
}

/** Applies a partial options object; throws HttpError(400) on a bad field. */
export function patchOptions(options: Options, patch: unknown): void {
  if (!isObject(patch)) throw bad("options must be a JSON object");
  const allowed = Object.keys(defaultOptions());
  checkKeys(patch, allowed, "options");
  const next = { ...options };
  if (patch.accessTokenExpirySeconds !== undefined) {
    checkInt(patch.accessTokenExpirySeconds, "accessTokenExpirySeconds", 1, 10 * 365 * 86400);
    next.accessTokenExpirySeconds = patch.accessTokenExpirySeconds as number;
  }
  if (patch.signupRequiresConfirmation !== undefined) {
    checkType(patch.signupRequiresConfirmation, "signupRequiresConfirmation", "boolean");
    next.signupRequiresConfirmation = patch.signupRequiresConfirmation as boolean;
  }
  if (patch.refreshTokenReuseIntervalSeconds !== undefined) {
    checkInt(patch.refreshTokenReuseIntervalSeconds, "refreshTokenReuseIntervalSeconds", 0, 86400);
    next.refreshTokenReuseIntervalSeconds = patch.refreshTokenReuseIntervalSeconds as number;
  }
  if (patch.flowStateExpirySeconds !== undefined) {
    checkInt(patch.flowStateExpirySeconds, "flowStateExpirySeconds", 1, 86400);
    next.flowStateExpirySeconds = patch.flowStateExpirySeconds as number;
  }
  if (patch.googleEmail !== undefined) {
    if (typeof patch.googleEmail !== "string" || !/^[^\s@]+@[^\s@]+$/.test(patch.googleEmail)) {
      throw bad("googleEmail must be an e-mail address");
    }
    next.googleEmail = patch.googleEmail.toLowerCase();
  }
  if (patch.nextGoogleError !== undefined) {
    const value = patch.nextGoogleError;
    if (value === null) next.nextGoogleError = null;
    else if (typeof value === "string") next.nextGoogleError = { error_description: value };
    else if (isObject(value) && typeof value.error_description === "string") {
      checkKeys(value, ["error_description", "error", "error_code"], "nextGoogleError");
      checkType(value.error, "nextGoogleError.error", "string");
      checkType(value.error_code, "nextGoogleError.error_code", "string");
      next.nextGoogleError = {
        error_description: value.error_description,
        ...(typeof value.error === "string" ? { error: value.error } : {}),
        ...(typeof value.error_code === "string" ? { error_code: value.error_code } : {}),
      };
    } else throw bad("nextGoogleError must be null, a text or {error_description, error?, error_code?}");
  }
  if (patch.proactiveDefault !== undefined) {
    if (patch.proactiveDefault !== "silent" && patch.proactiveDefault !== "respond") {
      throw bad('proactiveDefault must be "silent" or "respond"');
    }
    next.proactiveDefault = patch.proactiveDefault;
  }
  Object.assign(options, next);
}
