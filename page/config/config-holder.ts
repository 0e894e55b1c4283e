import type { RendererConfig } from "./renderer-config";

let stored: RendererConfig | null = null;

export function setRendererConfig(config: RendererConfig): void {
  stored = config;
}

export function getRendererConfig(): RendererConfig {
  if (!stored) throw new Error("RendererConfig is not initialized yet.");
  return stored;
}
