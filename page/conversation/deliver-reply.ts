import { replyText, type Reply, type ReplyAudio } from "../api";
import { newMessage, type MessageKind, type MessageRecord } from "./conversation-store";

export interface ReplyOutlets {
  append(record: MessageRecord): void;
  speakReply(audio: ReplyAudio): void;
}

/** Shows the reply's text as the companion's message, if it has any, and starts speaking its audio, if any. */
export function deliverReply(reply: Reply, kind: MessageKind, { append, speakReply }: ReplyOutlets): void {
  const text = replyText(reply);
  if (text) append(newMessage("assistant", kind, text));
  if (reply.audio) speakReply(reply.audio);
}
