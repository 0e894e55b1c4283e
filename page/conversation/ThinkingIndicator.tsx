const DOT_DELAYS = ["0s", "0.15s", "0.3s"];

export function ThinkingIndicator() {
  return (
    <div
      role="status"
      aria-label="AIが応答を考えています"
      className="animate-float-in flex h-10 items-center gap-1.5 self-start rounded-[var(--radius-bubble)] bg-nelo px-4 shadow-[var(--shadow-rest)]"
    >
      {DOT_DELAYS.map((delay) => (
        <span key={delay} className="animate-thinking-dot size-1.5 rounded-full bg-err" style={{ animationDelay: delay }} />
      ))}
    </div>
  );
}
