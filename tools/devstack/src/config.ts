// Settings of the devstack: the publishable key (shared with the app build),
// the ports of the four servers and the cache directory that keeps the TLS
// certificate and the JWT signing secret.
import { homedir } from "node:os";
import { join } from "node:path";
import { readBuildConfig } from "../../../config/build-config.mjs";

export const DEFAULT_PORTS = { auth: 54321, backend: 8787, webapp: 5174, control: 8790 } as const;
export type PortName = keyof typeof DEFAULT_PORTS;

export const DEMO_EMAIL = "demo@velka.local";
export const DEMO_PASSWORD = "velka-demo";

/**
 * The publishable key: the environment variable of the same name when it is
 * set (an explicitly empty one stays empty), otherwise the build default.
 */
export function publishableKey(env: Env = process.env): string {
  return readBuildConfig(env).VELKA_SUPABASE_PUBLISHABLE_KEY ?? "";
}

export type Env = Record<string, string | undefined>;

function parsePort(text: string, name: string): number {
  if (!/^\d+$/.test(text.trim())) throw new Error(`${name} is not a port number: ${JSON.stringify(text)}`);
  const port = Number(text);
  if (port > 65535) throw new Error(`${name} is out of range: ${port}`);
  return port;
}

/** The port of a loopback URL, or null when the URL is not a loopback URL with an explicit port. */
function loopbackPort(url: string | undefined): number | null {
  if (!url) return null;
  try {
    const parsed = new URL(url);
    if (!["127.0.0.1", "localhost", "[::1]"].includes(parsed.hostname) || !parsed.port) return null;
    return Number(parsed.port);
  } catch {
    return null;
  }
}

/**
 * Ports: `VELKA_DEVSTACK_<NAME>_PORT` first (0 picks a free port), then the
 * port of `VELKA_SUPABASE_URL` / `VELKA_BACKEND_API_URL` when they point at
 * loopback, then the fixed defaults.
 */
export function ports(env: Env = process.env): Record<PortName, number> {
  const result = { ...DEFAULT_PORTS } as Record<PortName, number>;
  const fromUrl: Partial<Record<PortName, number | null>> = {
    auth: loopbackPort(env.VELKA_SUPABASE_URL),
    backend: loopbackPort(env.VELKA_BACKEND_API_URL),
  };
  for (const name of Object.keys(DEFAULT_PORTS) as PortName[]) {
    const variable = `VELKA_DEVSTACK_${name.toUpperCase()}_PORT`;
    const explicit = env[variable];
    if (explicit !== undefined && explicit !== "") result[name] = parsePort(explicit, variable);
    else if (fromUrl[name] != null) result[name] = fromUrl[name]!;
  }
  return result;
}

/** `${XDG_CACHE_HOME:-$HOME/.cache}/velka-devstack` */
export function cacheDir(env: Env = process.env): string {
  const base = env.XDG_CACHE_HOME ? env.XDG_CACHE_HOME : join(env.HOME || homedir(), ".cache");
  return join(base, "velka-devstack");
}
