import { VoiceButton } from "../voice/VoiceButton";
import type { VoiceStatus } from "../voice/voice-status";

const shown: { status: VoiceStatus; level: number }[] = [
  { status: "off", level: 0 },
  { status: "listening", level: 0 },
  { status: "speaking", level: 0.005 },
  { status: "speaking", level: 0.05 },
  { status: "speaking", level: 0.2 },
  { status: "transcribing", level: 0 },
  { status: "error", level: 0 },
];

// Every look of the voice button, in both sizes, on the canvas.
export function VoiceButtons() {
  return (
    <div className="flex h-full flex-col gap-4 bg-canvas p-6">
      {["size-11 rounded-xl", "size-9 rounded-xl"].map((size) => (
        <div key={size} className="flex items-center gap-3">
          {shown.map(({ status, level }) => (
            <VoiceButton key={`${status}-${level}`} status={status} level={level} onToggle={() => {}} className={size} />
          ))}
        </div>
      ))}
    </div>
  );
}
