import { useEffect } from "react";
import { voiceInput } from "../conversation/conversation";
import { startProactiveSpeech } from "../proactive/proactive";
import { selectMicEnabled, useSettingsStore } from "../settings/settings-store";
import { loadSettings } from "../settings/settings-sync";

// The services that run while the main frame (shown only when signed in) is mounted.
export function useSignedInServices(): void {
  const micEnabled = useSettingsStore(selectMicEnabled);
  // Stops with the main frame; a running tick finishes on its own.
  useEffect(() => startProactiveSpeech(), []);
  // Capture follows the voice switch while the main frame is up; leaving the
  // frame does not switch it off.
  useEffect(() => voiceInput.setVoiceInputEnabled(micEnabled), [micEnabled]);
  // Leaving the main frame aborts a fetch still on its way.
  useEffect(() => {
    const mounted = new AbortController();
    void loadSettings(mounted.signal);
    return () => mounted.abort();
  }, []);
}
