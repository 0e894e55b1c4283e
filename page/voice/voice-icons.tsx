import { iconProps } from "../styles/icon-props";

const handset = "M6.6 3.5h2.6l1.4 4.2-2 1.3a11 11 0 0 0 6.4 6.4l1.3-2 4.2 1.4v2.6a2 2 0 0 1-2.2 2A16 16 0 0 1 4.6 5.7a2 2 0 0 1 2-2.2z";

export function PhoneIcon() {
  return (
    <svg {...iconProps}>
      <path d={handset} />
    </svg>
  );
}

export function PhoneCrossedIcon() {
  return (
    <svg {...iconProps}>
      <path d={handset} />
      <path d="m3.5 3.5 17 17" />
    </svg>
  );
}
