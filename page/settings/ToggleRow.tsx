interface Props {
  text: string;
  checked: boolean;
  onToggle(checked: boolean): void;
}

/** A line of text with a check box at its right; the whole row toggles it. */
export function ToggleRow({ text, checked, onToggle }: Props) {
  return (
    <label className="flex cursor-pointer items-center justify-between gap-4">
      <span className="text-sm leading-relaxed">{text}</span>
      <input type="checkbox" checked={checked} onChange={(event) => onToggle(event.target.checked)} className="size-4 shrink-0 cursor-pointer accent-accent" />
    </label>
  );
}
