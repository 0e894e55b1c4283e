import { useAuth } from "../auth/auth-context";
import { CharacterOptions } from "./CharacterOptions";
import { SettingsCard } from "./SettingsCard";
import { changeProactiveEnabled } from "./settings-sync";
import { selectIsMuted, selectProactiveEnabled, selectSetVoiceVolume, selectToggleMuted, selectVoiceVolume, useSettingsStore } from "./settings-store";
import { ToggleRow } from "./ToggleRow";

function ProactiveSwitch() {
  const enabled = useSettingsStore(selectProactiveEnabled);
  return (
    <ToggleRow
      text="こちらから話しかけた時だけではなく、AIからも自発的に話しかけます"
      checked={enabled}
      onToggle={(value) => void changeProactiveEnabled(value)}
    />
  );
}

function AudioControls() {
  const isMuted = useSettingsStore(selectIsMuted);
  const toggleMuted = useSettingsStore(selectToggleMuted);
  const voiceVolume = useSettingsStore(selectVoiceVolume);
  const setVoiceVolume = useSettingsStore(selectSetVoiceVolume);
  return (
    <>
      <ToggleRow text="ミュート" checked={isMuted} onToggle={toggleMuted} />
      <label className="flex items-center justify-between gap-4">
        <span className="text-sm">音量</span>
        <input
          type="range"
          min={0}
          max={1}
          step={0.05}
          value={voiceVolume}
          onChange={(event) => setVoiceVolume(Number(event.target.value))}
          className="w-40 cursor-pointer accent-accent"
        />
      </label>
    </>
  );
}

function AccountPanel() {
  const { user, signOut } = useAuth();
  const signOutQuietly = () => {
    signOut().catch((error: unknown) => console.warn("[auth] sign-out failed", error));
  };
  return (
    <div className="flex items-center justify-between gap-4">
      <span className="min-w-0 truncate text-sm text-ink-soft">{user?.email || "サインイン中"}</span>
      <button type="button" onClick={signOutQuietly} className="btn-ghost pressable shrink-0 px-3.5 py-1.5 text-sm">
        サインアウト
      </button>
    </div>
  );
}

export function SettingsScreen() {
  return (
    <div className="h-full overflow-y-auto px-3 pt-4 pb-8">
      <div className="mx-auto flex w-full max-w-[36rem] flex-col gap-4">
        <SettingsCard title="キャラクター">
          <CharacterOptions />
        </SettingsCard>
        <SettingsCard title="自発発話">
          <ProactiveSwitch />
        </SettingsCard>
        <SettingsCard title="音声">
          <AudioControls />
        </SettingsCard>
        <SettingsCard title="アカウント">
          <AccountPanel />
        </SettingsCard>
      </div>
    </div>
  );
}
