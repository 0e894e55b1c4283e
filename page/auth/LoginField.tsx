import type { InputHTMLAttributes } from "react";

type LoginFieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "onChange"> & {
  label: string;
  value: string;
  onChange: (value: string) => void;
};

export function LoginField({ label, onChange, ...input }: LoginFieldProps) {
  return (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-ink-soft">
      {label}
      <input
        {...input}
        onChange={(event) => onChange(event.target.value)}
        className="rounded-stone border border-edge bg-surface px-3 py-2 text-ink shadow-press outline-none transition-colors focus:border-accent"
      />
    </label>
  );
}
