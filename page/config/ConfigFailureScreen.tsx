// Painted on the canvas: a bare transparent window would show the desktop behind the sentence.
export function ConfigFailureScreen() {
  return (
    <div className="grid h-full place-items-center bg-canvas p-6">
      <p className="text-center text-sm text-ink-muted">設定を読み込めませんでした。SUPABASE_URL と SUPABASE_PUBLISHABLE_KEY を設定して再起動してください。</p>
    </div>
  );
}
