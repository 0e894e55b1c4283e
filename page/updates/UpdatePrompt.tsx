import { useEffect, useRef, useState } from "react";
import { applyDownloadEvent, NO_PROGRESS, progressText } from "./download-progress";
import { checkForUpdateOnce } from "./update-check";
import { relaunch, type Update } from "./updater";

const INSTALL_TIMEOUT_MS = 600_000;
const INSTALL_FAILED_TEXT = "アップデートに失敗しました。時間をおいて再度お試しください。";

// Offers a newer version once per page load; installs it and restarts on request.
export function UpdatePrompt() {
  const [update, setUpdate] = useState<Update | null>(null);
  const [installing, setInstalling] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    checkForUpdateOnce().then(
      (found) => {
        if (mounted.current) setUpdate(found);
        else found?.close().catch(() => undefined);
      },
      (failure: unknown) => console.warn("[updater] update check failed", failure),
    );
    return () => {
      mounted.current = false;
    };
  }, []);

  if (!update) return null;

  const later = () => {
    update.close().catch((failure: unknown) => console.warn("[updater] closing the update failed", failure));
    setUpdate(null);
  };

  const install = async () => {
    setInstalling(true);
    setError(null);
    setPercent(null);
    let progress = NO_PROGRESS;
    try {
      await update.downloadAndInstall(
        (event) => {
          progress = applyDownloadEvent(progress, event);
          setPercent(progress.percent);
        },
        { timeout: INSTALL_TIMEOUT_MS },
      );
      await relaunch();
    } catch (failure) {
      console.error("[updater] install failed", failure);
      setError(INSTALL_FAILED_TEXT);
      setInstalling(false);
    }
  };

  return (
    <aside aria-live="polite" className="panel-glass fixed right-4 bottom-4 z-50 w-[min(24rem,calc(100vw-2rem))] rounded-2xl border border-edge p-4 shadow-xl">
      <p className="text-sm font-semibold text-ink">バージョン {update.version} を利用できます</p>
      <p className="mt-1 text-xs leading-relaxed text-ink-muted">アップデートするとアプリを再起動します。</p>
      {installing && (
        <div className="mt-3">
          <progress className="h-2 w-full accent-(--color-accent)" max={100} value={percent ?? undefined} />
          <p className="mt-1 text-xs text-ink-muted">{progressText(percent)}</p>
        </div>
      )}
      {error && <p className="mt-2 text-xs text-err">{error}</p>}
      <div className="mt-3 flex justify-end gap-2">
        <button type="button" className="btn-ghost pressable px-3 py-1.5 text-sm disabled:opacity-50" disabled={installing} onClick={later}>
          あとで
        </button>
        <button type="button" className="btn-primary pressable px-3 py-1.5 text-sm disabled:opacity-50" disabled={installing} onClick={() => void install()}>
          {installing ? "更新中…" : "更新して再起動"}
        </button>
      </div>
    </aside>
  );
}
