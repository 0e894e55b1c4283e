// The host's updater and restart, as the update prompt uses them.
import { callHost, listenHost, updateDownloadChannel, type UpdateDescription } from "../bridge/host-client";

export type DownloadEvent =
  { event: "Started"; data: { contentLength: number | null } } | { event: "Progress"; data: { chunkLength: number } } | { event: "Finished" };

export interface Update extends UpdateDescription {
  available: true;
  downloadAndInstall(onEvent: (event: DownloadEvent) => void, options: { timeout: number }): Promise<void>;
  close(): Promise<void>;
}

let nextChannel = 1;

function wrap(description: UpdateDescription): Update {
  return {
    ...description,
    available: true,
    async downloadAndInstall(onEvent, { timeout }) {
      const channel = updateDownloadChannel(description.rid, nextChannel++);
      const unlisten = await listenHost(channel, (payload) => onEvent(payload as DownloadEvent));
      try {
        await callHost("downloadAndInstallUpdate", { rid: description.rid, channel, timeoutMs: timeout });
      } finally {
        await unlisten();
      }
    },
    async close() {
      await callHost("closeUpdate", { rid: description.rid });
    },
  };
}

// Asks the host whether a newer version is offered; null when none is.
export async function checkUpdate(options: { timeout: number }): Promise<Update | null> {
  const description = await callHost("checkUpdate", { timeoutMs: options.timeout });
  return description ? wrap(description) : null;
}

// Starts the application anew; the running process ends.
export async function relaunch(): Promise<void> {
  await callHost("restartProcess", {});
}
