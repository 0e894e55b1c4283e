export function ErrorBar({ onRetry }: { onRetry(): void }) {
  return (
    <div role="alert" className="flex items-center justify-center gap-2 text-sm text-err">
      送れなかったみたい
      <button
        type="button"
        onClick={onRetry}
        className="pressable rounded-full border border-err/50 px-3 py-0.5 text-xs text-err transition-colors hover:bg-err/10"
      >
        もう一度送る
      </button>
    </div>
  );
}
