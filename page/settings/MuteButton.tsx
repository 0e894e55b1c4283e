export const MuteButton = () => null;
