export interface ReplyAudio {
  audioBase64: string;
  audioMimeType?: string;
  text?: string;
}

export interface Reply {
  text?: string | null;
  audio?: ReplyAudio | null;
}

export interface ProactiveReply extends Reply {
  didRespond: boolean;
  proactiveJudge?: unknown;
}

// An empty top-level text still wins: the backend chose to show nothing.
export function replyText(reply: Reply): string | undefined {
  return reply.text ?? reply.audio?.text;
}
