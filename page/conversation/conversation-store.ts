import { create } from "zustand";

export type MessageRole = "user" | "assistant";
export type MessageKind = "manual" | "proactive";

export interface MessageRecord {
  id: string;
  role: MessageRole;
  /** Shown with its line breaks kept. */
  text: string;
  /** `proactive` for a reply the companion started on its own. */
  kind: MessageKind;
  /** Milliseconds since the Unix epoch. */
  createdAt: number;
}

export type SendStatus = "idle" | "sending" | "done" | "error";

export interface ConversationState {
  /** Oldest first; at most `MESSAGE_LIMIT`. */
  messages: MessageRecord[];
  sendStatus: SendStatus;
  /** Adds the record at the end and drops the oldest beyond the limit. */
  append(record: MessageRecord): void;
  setSendStatus(status: SendStatus): void;
}

export const MESSAGE_LIMIT = 200;

// One for the page, in memory only: every start of the app begins empty.
export const useConversationStore = create<ConversationState>()((set) => ({
  messages: [],
  sendStatus: "idle",
  append: (record) => set((state) => ({ messages: [...state.messages, record].slice(-MESSAGE_LIMIT) })),
  setSendStatus: (sendStatus) => set({ sendStatus }),
}));

/** A new record with a fresh id, made now. */
export function newMessage(role: MessageRole, kind: MessageKind, text: string): MessageRecord {
  return { id: crypto.randomUUID(), role, kind, text, createdAt: Date.now() };
}

export const selectMessages = (state: ConversationState) => state.messages;
export const selectSendStatus = (state: ConversationState) => state.sendStatus;
export const selectIsSending = (state: ConversationState) => state.sendStatus === "sending";
/** The companion's latest message, if any. */
export const selectLatestReply = (state: ConversationState) => state.messages.findLast((message) => message.role === "assistant");
