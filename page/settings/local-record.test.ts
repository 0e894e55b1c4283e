import { afterEach, describe, expect, it, vi } from "vitest";
import { readLocalRecord } from "./local-record";

const record = (state: unknown, version: unknown = 0) => JSON.stringify({ state, version });

describe("reading the local record", () => {
  it.each([
    { name: "no record", text: null, taken: null },
    { name: "text that is not JSON", text: "{state:", taken: null },
    { name: "JSON that is not an object", text: "7", taken: null },
    { name: "no state", text: JSON.stringify({ version: 0 }), taken: null },
    { name: "version 1", text: record({ voiceVolume: 0.5, isMuted: true, micEnabled: false }, 1), taken: null },
    {
      name: "a full record",
      text: record({ voiceVolume: 0.5, isMuted: true, micEnabled: false }),
      taken: { voiceVolume: 0.5, isMuted: true, micEnabled: false },
    },
    {
      name: "the volume as text next to a valid mute",
      text: record({ voiceVolume: "0.5", isMuted: true }),
      taken: { isMuted: true },
    },
    {
      name: "wrong types throughout",
      text: record({ voiceVolume: null, isMuted: "true", micEnabled: 0 }),
      taken: {},
    },
    {
      name: "server-kept and unknown fields",
      text: record({ micEnabled: false, characterType: "mao", proactiveEnabled: false, isLoaded: true }),
      taken: { micEnabled: false },
    },
    { name: "no version", text: JSON.stringify({ state: { isMuted: true } }), taken: { isMuted: true } },
  ])("$name", ({ text, taken }) => {
    expect(readLocalRecord(text)).toEqual(taken);
  });
});

describe("the settings store and its local record", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
    vi.resetModules();
  });

  // A fresh store, as at page start.
  async function createStore() {
    vi.resetModules();
    return (await import("./settings-store")).useSettingsStore;
  }

  it("starts from the defaults overlaid with the valid fields of the record, and writes nothing until a change", async () => {
    localStorage.setItem("nelochat.settings", record({ voiceVolume: "0.5", isMuted: true }));
    const store = await createStore();
    expect(store.getState()).toMatchObject({
      voiceVolume: 1,
      isMuted: true,
      micEnabled: true,
      proactiveEnabled: true,
      characterType: "kaede",
      isLoaded: false,
    });
    expect(localStorage.getItem("nelochat.settings")).toBe(record({ voiceVolume: "0.5", isMuted: true }));
  });

  it("writes the three machine-kept fields in their order after every change, whatever changed", async () => {
    const store = await createStore();
    expect(localStorage.getItem("nelochat.settings")).toBeNull();
    store.getState().markLoaded();
    expect(localStorage.getItem("nelochat.settings")).toBe('{"state":{"voiceVolume":1,"isMuted":false,"micEnabled":true},"version":0}');
    store.getState().setVoiceVolume(1.7);
    store.getState().toggleMuted();
    store.getState().setMicEnabled(false);
    store.getState().setCharacterType("mao");
    expect(localStorage.getItem("nelochat.settings")).toBe('{"state":{"voiceVolume":1,"isMuted":true,"micEnabled":false},"version":0}');
    store.getState().setVoiceVolume(-0.3);
    expect(JSON.parse(localStorage.getItem("nelochat.settings")!).state.voiceVolume).toBe(0);
  });

  it("works in memory when local storage refuses access", async () => {
    const refuse = () => {
      throw new DOMException("denied", "SecurityError");
    };
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(refuse);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(refuse);
    const store = await createStore();
    store.getState().toggleMuted();
    expect(store.getState().isMuted).toBe(true);
  });
});
