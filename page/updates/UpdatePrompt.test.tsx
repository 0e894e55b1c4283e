import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHostRelay } from "../testing/host-relay";
import type { DownloadEvent } from "./updater";

const FAILED = "アップデートに失敗しました。時間をおいて再度お試しください。";

interface Deferred {
  resolve: (value?: unknown) => void;
  reject: (reason: unknown) => void;
}

// The host as the prompt meets it: the updater commands, events and restart.
class FakeHost {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  offer: unknown = { rid: 7, currentVersion: "0.1.2", version: "0.2.0", date: null, body: null, rawJson: {} };
  checkFailure: string | null = null;
  restartFailure: string | null = null;
  download: Deferred | null = null;
  private listeners = new Map<string, number>();

  postMessage = async ({ cmd, args }: { cmd: string; args: Record<string, unknown> }): Promise<unknown> => {
    this.calls.push({ cmd, args });
    switch (cmd) {
      case "shell:updater.check":
        if (this.checkFailure) throw new Error(this.checkFailure);
        return this.offer;
      case "shell:event.listen": {
        const id = this.listeners.size + 1;
        this.listeners.set(args.event as string, id);
        return id;
      }
      case "shell:updater.download_and_install":
        return new Promise((resolve, reject) => (this.download = { resolve, reject }));
      case "shell:process.restart":
        if (this.restartFailure) throw new Error(this.restartFailure);
        return null;
      default:
        return null;
    }
  };

  // Delivers a download event to the channel the running download named.
  emit(event: DownloadEvent) {
    const channel = this.last("shell:updater.download_and_install").channel as string;
    act(() => window.__velkaShell!.deliver({ event: channel, id: this.listeners.get(channel)!, payload: event }));
  }

  count(cmd: string) {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }

  last(cmd: string) {
    return this.calls.filter((call) => call.cmd === cmd).at(-1)!.args;
  }
}

let host: FakeHost;
let removeRelay: () => void;

// A fresh page load: the once-per-load flag and the event dispatcher start over.
async function loadPrompt() {
  vi.resetModules();
  delete window.__velkaShell;
  const { UpdatePrompt } = await import("./UpdatePrompt");
  return UpdatePrompt;
}

async function showPrompt() {
  const UpdatePrompt = await loadPrompt();
  const view = render(<UpdatePrompt />);
  await act(async () => {});
  return { view, UpdatePrompt };
}

const installButton = () => screen.getByRole("button", { name: /更新して再起動|更新中…/ });
const laterButton = () => screen.getByRole("button", { name: "あとで" });
const progressLine = () => screen.getByText(/^ダウンロード中…/);

beforeEach(() => {
  host = new FakeHost();
  removeRelay = installHostRelay(host.postMessage);
});

afterEach(() => {
  cleanup();
  removeRelay();
  vi.restoreAllMocks();
});

describe("update prompt", () => {
  it("offers the update with the panel's texts and classes, checking once with a 15 s time-out", async () => {
    const { view } = await showPrompt();
    const panel = view.container.querySelector("aside")!;
    expect(panel).toHaveAttribute("aria-live", "polite");
    expect(panel).toHaveClass(
      ..."panel-glass fixed right-4 bottom-4 z-50 w-[min(24rem,calc(100vw-2rem))] rounded-2xl border border-edge p-4 shadow-xl".split(" "),
    );
    expect(screen.getByText("バージョン 0.2.0 を利用できます")).toHaveClass("text-sm", "font-semibold", "text-ink");
    expect(screen.getByText("アップデートするとアプリを再起動します。")).toHaveClass("mt-1", "text-xs", "leading-relaxed", "text-ink-muted");
    expect(laterButton()).toHaveClass(..."btn-ghost pressable px-3 py-1.5 text-sm disabled:opacity-50".split(" "));
    expect(installButton()).toHaveClass(..."btn-primary pressable px-3 py-1.5 text-sm disabled:opacity-50".split(" "));
    expect(installButton().parentElement).toHaveClass("mt-3", "flex", "justify-end", "gap-2");
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(host.calls).toEqual([{ cmd: "shell:updater.check", args: { timeoutMs: 15000 } }]);
  });

  it.each([
    ["no newer version", () => (host.offer = null), null],
    ["a failed check", () => (host.checkFailure = "request failed"), "[updater] update check failed"],
  ])("shows nothing after %s", async (_name, arrange, warning) => {
    arrange();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { view } = await showPrompt();
    expect(view.container).toBeEmptyDOMElement();
    if (warning) expect(warn).toHaveBeenCalledWith(warning, expect.anything());
    else expect(warn).not.toHaveBeenCalled();
  });

  it("downloads with progress, then restarts", async () => {
    await showPrompt();
    await userEvent.click(installButton());
    expect(installButton()).toHaveTextContent("更新中…");
    expect(installButton()).toBeDisabled();
    expect(laterButton()).toBeDisabled();
    expect(host.last("shell:updater.download_and_install")).toMatchObject({ rid: 7, timeoutMs: 600000 });

    const bar = () => screen.getByRole("progressbar");
    expect(bar()).toHaveAttribute("max", "100");
    expect(bar()).not.toHaveAttribute("value");
    expect(bar()).toHaveClass("h-2", "w-full", "accent-(--color-accent)");
    expect(bar().parentElement).toHaveClass("mt-3");
    expect(progressLine()).toHaveTextContent(/^ダウンロード中…$/);
    expect(progressLine()).toHaveClass("mt-1", "text-xs", "text-ink-muted");

    host.emit({ event: "Started", data: { contentLength: 1000 } });
    host.emit({ event: "Progress", data: { chunkLength: 426 } });
    expect(bar()).toHaveAttribute("value", "42.6");
    expect(progressLine()).toHaveTextContent("ダウンロード中… 43%");
    host.emit({ event: "Progress", data: { chunkLength: 900 } });
    expect(progressLine()).toHaveTextContent("ダウンロード中… 100%");
    host.emit({ event: "Finished" });
    expect(host.count("shell:process.restart")).toBe(0);

    await act(async () => host.download!.resolve(null));
    expect(host.count("shell:process.restart")).toBe(1);
    expect(host.count("shell:event.unlisten")).toBe(1);
  });

  it("keeps the bar indeterminate without a length until the download finishes", async () => {
    await showPrompt();
    await userEvent.click(installButton());
    host.emit({ event: "Started", data: { contentLength: null } });
    host.emit({ event: "Progress", data: { chunkLength: 5000 } });
    expect(screen.getByRole("progressbar")).not.toHaveAttribute("value");
    expect(progressLine()).toHaveTextContent(/^ダウンロード中…$/);
    host.emit({ event: "Finished" });
    expect(screen.getByRole("progressbar")).toHaveAttribute("value", "100");
    expect(progressLine()).toHaveTextContent("ダウンロード中… 100%");
  });

  // The host answers a restart it cannot make with the reason, the app running on.
  const NOT_A_PROGRAM = "restart failed: /opt/velka/velka-chat is not a program (neither an ELF file nor a script)";
  it.each([
    [
      "the installation",
      "the signature does not match the update",
      (host: FakeHost) => act(async () => host.download!.reject(new Error("the signature does not match the update"))),
    ],
    [
      "the restart",
      NOT_A_PROGRAM,
      async (host: FakeHost) => {
        host.restartFailure = NOT_A_PROGRAM;
        await act(async () => host.download!.resolve(null));
      },
    ],
  ])("shows the failure line when %s fails and starts over on retry", async (_name, reason, fail) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await showPrompt();
    await userEvent.click(installButton());
    host.emit({ event: "Started", data: { contentLength: 100 } });
    host.emit({ event: "Progress", data: { chunkLength: 30 } });
    await fail(host);

    expect(error).toHaveBeenCalledWith("[updater] install failed", reason);
    expect(screen.getByText(FAILED)).toHaveClass("mt-2", "text-xs", "text-err");
    expect(installButton()).toHaveTextContent("更新して再起動");
    expect(installButton()).toBeEnabled();
    expect(laterButton()).toBeEnabled();
    expect(screen.queryByRole("progressbar")).toBeNull();

    host.restartFailure = null;
    await userEvent.click(installButton());
    expect(screen.queryByText(FAILED)).toBeNull();
    expect(progressLine()).toHaveTextContent(/^ダウンロード中…$/);
    expect(host.count("shell:updater.download_and_install")).toBe(2);
    await act(async () => host.download!.resolve(null));
    expect(host.count("shell:process.restart")).toBeGreaterThan(0);
  });

  it("'later' closes the update and no second check happens in this page load", async () => {
    const { UpdatePrompt } = await showPrompt();
    await userEvent.click(laterButton());
    expect(screen.queryByRole("complementary")).toBeNull();
    expect(host.last("shell:updater.close")).toEqual({ rid: 7 });

    cleanup();
    const second = render(<UpdatePrompt />);
    await act(async () => {});
    expect(second.container).toBeEmptyDOMElement();
    expect(host.count("shell:updater.check")).toBe(1);

    // A reload is a new page load: it checks again.
    cleanup();
    await showPrompt();
    expect(host.count("shell:updater.check")).toBe(2);
  });
});
