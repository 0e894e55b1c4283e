import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { backendRequests, clearDevstackLogAndScripts, scriptNext, startDevstackSession } from "../testing/devstack-control";
import { useAuthStore } from "../auth/auth-store";
import { shownCharacterId } from "../characters/roster";
import { changeCharacter, changeProactiveEnabled, loadSettings } from "./settings-sync";
import { useSettingsStore } from "./settings-store";

let token = "";
const getToken = async () => token;
const initial = useSettingsStore.getState();

beforeAll(async () => {
  ({ token } = await startDevstackSession());
  useAuthStore.setState({ getToken });
});

beforeEach(async () => {
  await clearDevstackLogAndScripts();
  useSettingsStore.setState(initial, true);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const patches = async () => (await backendRequests("/api/settings")).filter((request) => request.method === "PATCH");

describe("settings against the backend stand-in", () => {
  it("hydrates from GET /api/settings and marks the store loaded", async () => {
    await scriptNext("settings-get", { json: { proactiveEnabled: false, characterType: "mao" } });
    await loadSettings(new AbortController().signal);
    expect(useSettingsStore.getState()).toMatchObject({ proactiveEnabled: false, characterType: "mao", isLoaded: true });
  });

  it("takes an unknown character as it comes, shows the default for it and sends nothing back", async () => {
    await scriptNext("settings-get", { json: { proactiveEnabled: true, characterType: "yuki" } });
    await loadSettings(new AbortController().signal);
    expect(useSettingsStore.getState().characterType).toBe("yuki");
    expect(shownCharacterId(useSettingsStore.getState().characterType)).toBe("kaede");
    expect(await patches()).toEqual([]);
  });

  it("a failed fetch logs, keeps the values and marks the store loaded; an aborted one does nothing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    useSettingsStore.setState({ characterType: "haru" });
    await scriptNext("settings-get", { status: 503, error: "down for maintenance" });
    await loadSettings(new AbortController().signal);
    expect(useSettingsStore.getState()).toMatchObject({ characterType: "haru", isLoaded: true });
    expect(warn).toHaveBeenCalledExactlyOnceWith("[settings] fetch failed", new Error("down for maintenance"));

    useSettingsStore.setState({ isLoaded: false });
    await scriptNext("settings-get", { stall: true });
    const leaving = new AbortController();
    const loading = loadSettings(leaving.signal);
    await vi.waitFor(async () => expect(await backendRequests("/api/settings")).toHaveLength(2));
    leaving.abort();
    await loading;
    expect(useSettingsStore.getState().isLoaded).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("sends a character change alone and keeps it when accepted", async () => {
    await changeCharacter("haru");
    expect((await patches()).map((request) => request.json)).toEqual([{ characterType: "haru" }]);
    expect(useSettingsStore.getState().characterType).toBe("haru");
  });

  it("a refused settings-patch puts back the character and the proactive box and logs the warning", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await scriptNext("settings-patch", { status: 500 }, { status: 500 });

    const picking = changeCharacter("mao");
    expect(useSettingsStore.getState().characterType).toBe("mao");
    await picking;
    expect(useSettingsStore.getState().characterType).toBe("kaede");

    const unticking = changeProactiveEnabled(false);
    expect(useSettingsStore.getState().proactiveEnabled).toBe(false);
    await unticking;
    expect(useSettingsStore.getState().proactiveEnabled).toBe(true);

    expect((await patches()).map((request) => request.json)).toEqual([{ characterType: "mao" }, { proactiveEnabled: false }]);
    const failure = new Error("scripted failure (status 500)");
    expect(warn.mock.calls).toEqual([
      ["[settings] update failed", failure],
      ["[settings] update failed", failure],
    ]);
  });
});
