const THRESHOLDS = [0.01, 0.03, 0.07, 0.15];

/** Four bars, lit from the left as the microphone level passes each threshold. */
export function LevelMeter({ level }: { level: number }) {
  return (
    <span aria-hidden="true" className="flex size-5 items-end justify-center gap-0.5">
      {THRESHOLDS.map((threshold, i) => (
        <span
          key={threshold}
          style={{ height: `${45 + 18 * i}%` }}
          className={`w-[3px] rounded-full bg-current transition-opacity ${level >= threshold ? "opacity-100" : "opacity-30"}`}
        />
      ))}
    </span>
  );
}
