/** Phrases speech recognisers are known to invent from silence or noise. */
const HALLUCINATION_PHRASES = [
  "ご視聴ありがとうございました",
  "ご清聴ありがとうございました",
  "チャンネル登録お願いします",
  "チャンネル登録よろしくお願いします",
  "字幕は視聴者によって作成されました",
];

// White space and the punctuation a recogniser sprinkles around those phrases.
const IGNORED_IN_MATCH = /[\s。、．，.,!?！？〜~…・「」『』()（）]/gu;
const LETTER = /\p{L}/u;

function normalise(text: string): string {
  return text.replace(IGNORED_IN_MATCH, "");
}

const NORMALISED_PHRASES = new Set(HALLUCINATION_PHRASES.map(normalise));

/** Whether the whole text, once normalised, is one of the known invented phrases. */
export function isHallucination(text: string): boolean {
  return NORMALISED_PHRASES.has(normalise(text));
}

/**
 * The transcript worth passing on: trimmed, or null when it is empty, holds
 * no letter (only digits, punctuation, symbols) or is a known invented phrase
 * (that case is logged).
 */
export function screenTranscript(text: string): string | null {
  const trimmed = text.trim();
  if (!LETTER.test(trimmed)) return null;
  if (isHallucination(trimmed)) {
    console.info("[voice] dropped hallucination:", trimmed);
    return null;
  }
  return trimmed;
}
