/** The mute toggle's name, in the header and in the wipe menu alike. */
export function muteToggleLabel(isMuted: boolean): string {
  return isMuted ? "ミュート解除" : "ミュート";
}
