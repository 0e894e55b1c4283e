/** A title in small medium type over a description in extra-small muted type. */
export function TitledLines({ title, description }: { title: string; description: string }) {
  return (
    <span className="flex min-w-0 flex-col gap-0.5">
      <span className="text-sm font-medium">{title}</span>
      <span className="text-xs leading-relaxed text-ink-muted">{description}</span>
    </span>
  );
}
