// What the servers of one running devstack share.
import type { RequestLog } from "./log.ts";
import type { Options, ScriptQueues } from "./scripts.ts";

export interface Urls {
  /** The Supabase URL (the auth endpoints lie under /auth/v1). */
  auth: string;
  backend: string;
  webapp: string;
  control: string;
}

export interface StackContext {
  publishableKey: string;
  jwtSecret: string;
  options: Options;
  scripts: ScriptQueues;
  log: RequestLog;
  urls: Urls;
  /** A line for the console that always shows (e-mails sent, warnings). */
  say(line: string): void;
  /** One line per request; silent when the stack runs quiet. */
  trace(line: string): void;
}
