interface Props {
  error: unknown;
  onRetry(): void;
}

function textMember(error: unknown, name: "message" | "stack"): string | null {
  if (typeof error !== "object" || error === null) return null;
  const value = (error as Record<string, unknown>)[name];
  return typeof value === "string" && value !== "" ? value : null;
}

export function RenderFailurePanel({ error, onRetry }: Props) {
  const stack = textMember(error, "stack");
  return (
    <div className="grid h-full place-items-center overflow-auto p-6">
      <section className="surface-card flex w-full max-w-2xl flex-col gap-3 p-5">
        <h2 className="text-lg font-semibold">画面の描画でエラーが起きました</h2>
        <p className="text-sm break-words text-ink-soft">{textMember(error, "message") ?? String(error)}</p>
        {stack && (
          <pre className="max-h-64 overflow-auto rounded-stone border border-edge bg-canvas-soft p-3 font-mono text-xs whitespace-pre text-ink-soft">
            {stack}
          </pre>
        )}
        <button type="button" className="btn-primary pressable self-start px-4 py-1.5 text-sm" onClick={onRetry}>
          再試行
        </button>
      </section>
    </div>
  );
}
