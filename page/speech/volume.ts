/** A gain from any value: finite numbers clamped to 0..1, anything else full volume. */
export function clampVolume(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1;
}

export interface VolumeSettings {
  voiceVolume: number;
  isMuted: boolean;
}

/** The volume replies play at: muted is silent, whatever the slider says. */
export function speechVolume(settings: VolumeSettings): number {
  return settings.isMuted ? 0 : settings.voiceVolume;
}
