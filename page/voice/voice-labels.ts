import type { VoiceStatus } from "./voice-status";

/** The voice button's name and tooltip, and the chat inputs' placeholder, per status. */
export const voiceLabels: Record<VoiceStatus, string> = {
  off: "音声入力オフ (クリックでオン)",
  listening: "音声入力オン: 聞き取り中 (クリックでオフ)",
  speaking: "音声入力中…",
  transcribing: "文字起こし中…",
  error: "マイクを開始できません。権限を確認してください",
};
