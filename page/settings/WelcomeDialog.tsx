import { useEffect, useRef, useState, type ComponentType } from "react";
import { useAuth } from "../auth/auth-context";
import { ArrowTurningBackIcon, BalloonIcon, CloseIcon, EyeIcon, PictureInPictureIcon, SparklesIcon } from "./settings-icons";
import { selectDismissWelcome, selectWelcomeSeen, useSettingsStore } from "./settings-store";
import { TitledLines } from "./TitledLines";
import { shouldWelcome } from "./welcome-rule";

const TITLE = "Velka Chatへようこそ";

const items: { Icon: ComponentType; title: string; description: string }[] = [
  { Icon: EyeIcon, title: "あなたの画面を見守ってるよ", description: "あなたのPCの画面を見守って、状況を理解しているよ" },
  { Icon: BalloonIcon, title: "話しかけたら答えるよ", description: "通話ボタンをオンにしていれば、いつでも話しかけられるよ" },
  { Icon: SparklesIcon, title: "時々、こちらからも声をかけるね", description: "詰まってる時や、何か完了した時にそっとリアクションするよ" },
  { Icon: PictureInPictureIcon, title: "コンパクトな表示もあるよ", description: "右上のメニューから小窓に切り替えて、最前面に表示しておけるよ" },
  { Icon: ArrowTurningBackIcon, title: "元に戻すのはかんたん", description: "最前面表示のときは、右クリックメニューから通常の表示に戻せるよ" },
];

// Decided once per build of the normal layout; only the two buttons dismiss it.
export function WelcomeDialog() {
  const { user } = useAuth();
  const welcomeSeen = useSettingsStore(selectWelcomeSeen);
  const dismiss = useSettingsStore(selectDismissWelcome);
  const [greets] = useState(() => shouldWelcome(welcomeSeen, user?.created_at, Date.now()));
  const shown = greets && !welcomeSeen;
  const layer = useRef<HTMLDivElement>(null);

  // Modal: what lies beneath cannot be reached by keyboard or pointer either.
  useEffect(() => {
    const element = layer.current;
    if (!shown || !element?.parentElement) return;
    const beneath = [...element.parentElement.children].filter((child) => child !== element);
    for (const child of beneath) child.setAttribute("inert", "");
    return () => beneath.forEach((child) => child.removeAttribute("inert"));
  }, [shown]);

  if (!shown) return null;

  return (
    <div ref={layer} className="fixed inset-0 z-50 flex items-center justify-center bg-ink/30 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={TITLE}
        className="surface-card relative flex max-h-full w-full max-w-[36rem] flex-col gap-4 overflow-y-auto p-6"
      >
        <button
          type="button"
          aria-label="閉じる"
          title="閉じる"
          onClick={dismiss}
          className="pressable absolute top-3 right-3 grid size-8 place-items-center rounded-full text-ink-muted transition-colors hover:bg-canvas-soft hover:text-ink"
        >
          <CloseIcon />
        </button>
        <h2 className="pr-8 text-xl font-semibold">{TITLE}</h2>
        <ul className="flex flex-col gap-2">
          {items.map(({ Icon, title, description }) => (
            <li key={title} className="flex items-center gap-3 rounded-stone border border-edge-soft bg-surface px-3 py-2.5">
              <span className="grid size-9 shrink-0 place-items-center rounded-full bg-accent-glow/50 text-accent">
                <Icon />
              </span>
              <TitledLines title={title} description={description} />
            </li>
          ))}
        </ul>
        {/* Focus starts inside the dialog, on its main action. */}
        <button
          type="button"
          autoFocus
          onClick={dismiss}
          className="btn-primary pressable w-full py-2.5 text-sm focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent-soft"
        >
          OK、はじめる
        </button>
      </div>
    </div>
  );
}
