/** How long the speech bubble shows `text`: 3 s plus 90 ms per UTF-16 code unit, at most 12 s. */
export function bubbleDuration(text: string): number {
  return Math.min(12000, 3000 + 90 * text.length);
}
