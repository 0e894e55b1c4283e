import { iconProps } from "../styles/icon-props";

export function SendIcon() {
  return (
    <svg {...iconProps}>
      <path d="M4 12 20 4l-6.5 16-2.7-6.8z" />
      <path d="m10.8 13.2 4.4-4.4" />
    </svg>
  );
}
