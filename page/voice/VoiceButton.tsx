import { LevelMeter } from "./LevelMeter";
import { PhoneCrossedIcon, PhoneIcon } from "./voice-icons";
import { voiceLabels } from "./voice-labels";
import type { VoiceStatus } from "./voice-status";

const ACTIVE = "border border-accent-soft text-accent";

const statusClasses: Record<VoiceStatus, string> = {
  off: "border border-edge text-ink-muted hover:border-accent-soft hover:text-accent",
  listening: ACTIVE,
  speaking: ACTIVE,
  transcribing: ACTIVE,
  error: "border border-err/50 text-err",
};

interface Props {
  status: VoiceStatus;
  level: number;
  onToggle(): void;
  /** Size classes. */
  className?: string;
}

export function VoiceButton({ status, level, onToggle, className = "size-11 rounded-xl" }: Props) {
  const label = voiceLabels[status];
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={status !== "off"}
      onClick={onToggle}
      className={`pressable flex shrink-0 items-center justify-center bg-surface transition-colors ${statusClasses[status]} ${className}`}
    >
      {status === "off" ? <PhoneCrossedIcon /> : status === "speaking" ? <LevelMeter level={level} /> : <PhoneIcon />}
    </button>
  );
}
