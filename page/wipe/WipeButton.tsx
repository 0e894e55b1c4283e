export const WipeButton = () => null;
