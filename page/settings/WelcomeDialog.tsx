export const WelcomeDialog = () => null;
