import { createStore } from "zustand/vanilla";
import type { RendererConfig } from "./renderer-config";

// Written once at start-up, before anything that reads it is mounted; never
// changes afterwards, so nothing needs to subscribe.
const configStore = createStore<{ config: RendererConfig | null }>()(() => ({ config: null }));

export function setRendererConfig(config: RendererConfig): void {
  configStore.setState({ config });
}

export function getRendererConfig(): RendererConfig {
  const { config } = configStore.getState();
  if (!config) throw new Error("RendererConfig is not initialized yet.");
  return config;
}
