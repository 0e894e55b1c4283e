import { useAuth } from "../auth/auth-context";
import { LoginScreen } from "../auth/LoginScreen";
import { UpdatePrompt } from "../updates/UpdatePrompt";
import { LoadingScreen } from "./LoadingScreen";
import { MainFrame } from "./MainFrame";

function RoutedScreen() {
  const { isLoaded, isSignedIn } = useAuth();
  if (!isLoaded) return <LoadingScreen />;
  return isSignedIn ? <MainFrame /> : <LoginScreen />;
}

export function AppRoot() {
  return (
    <>
      <RoutedScreen />
      <UpdatePrompt />
    </>
  );
}
