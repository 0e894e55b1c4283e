// The home screen's avatar.
export function HomeAvatar() {
  return <div className="h-full w-full" />;
}
