import { useEffect } from "react";
import { useAuth } from "../auth/auth-context";
import { manualSend } from "../conversation/conversation";
import { startProactiveSpeech } from "../proactive/proactive";
import { useSettingsStore } from "../settings/settings-store";
import { loadSettings } from "../settings/settings-sync";
import { setTranscriptHandler } from "../voice/transcript-handler";
import { setVoiceInputEnabled, setVoiceTokenProvider } from "../voice/voice-input";

// The services that run while the main frame is mounted.
export function useSignedInServices(): void {
  const { getToken, isSignedIn } = useAuth();
  const micEnabled = useSettingsStore((state) => state.micEnabled);

  // Registered before capture first starts; it stays after the main frame goes.
  useEffect(() => setVoiceTokenProvider({ getToken }), [getToken]);

  // The manual send does nothing until it has a token getter.
  useEffect(() => manualSend.setTokenGetter(getToken), [getToken]);

  // Accepted transcripts are sent exactly like typed text.
  useEffect(() => setTranscriptHandler((text) => manualSend.send(text)), []);

  // Stops with the main frame or the sign-out; a running tick finishes on its own.
  useEffect(() => (isSignedIn ? startProactiveSpeech(getToken) : undefined), [getToken, isSignedIn]);

  // Capture follows the voice switch while the main frame is up; leaving the
  // frame does not switch it off.
  useEffect(() => setVoiceInputEnabled(micEnabled), [micEnabled]);

  // Leaving the main frame aborts a fetch still on its way.
  useEffect(() => {
    const mounted = new AbortController();
    void loadSettings(getToken, mounted.signal);
    return () => mounted.abort();
  }, [getToken]);
}
