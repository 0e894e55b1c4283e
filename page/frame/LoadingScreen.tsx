export function LoadingScreen() {
  return (
    <div className="grid h-full place-items-center bg-canvas">
      <p className="text-sm text-ink-muted">読み込み中…</p>
    </div>
  );
}
