// The devstack's self-signed TLS certificate and its JWT signing secret, kept
// in the cache directory and reused across starts. App builds made for the
// devstack trust exactly this certificate (VELKA_DEV_TLS_CERT).
import { execFile } from "node:child_process";
import { createPrivateKey, randomBytes, X509Certificate } from "node:crypto";
import { chmod, mkdir, open, readFile, rename, rm, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

export interface CertFiles {
  certPath: string;
  keyPath: string;
  certPem: string;
  keyPem: string;
  /** True when this call created the files. */
  generated: boolean;
}

const VALIDITY_DAYS = 3650;
/** A certificate that runs out within this margin is replaced. */
const RENEW_MARGIN_MS = 24 * 60 * 60 * 1000;

/** Why the pair cannot be used, or null when it can. */
export function certProblem(certPem: string, keyPem: string, now = Date.now()): string | null {
  let cert: X509Certificate;
  try {
    cert = new X509Certificate(certPem);
  } catch (error) {
    return `unreadable certificate (${(error as Error).message})`;
  }
  if (Date.parse(cert.validFrom) > now + 60_000) return "certificate not valid yet";
  if (Date.parse(cert.validTo) < now + RENEW_MARGIN_MS) return "certificate expired or about to expire";
  if (cert.checkIP("127.0.0.1") === undefined) return "certificate does not name IP 127.0.0.1";
  if (cert.checkHost("localhost") === undefined) return "certificate does not name localhost";
  try {
    if (!cert.checkPrivateKey(createPrivateKey(keyPem))) return "key does not match the certificate";
  } catch (error) {
    return `unreadable key (${(error as Error).message})`;
  }
  return null;
}

async function readPair(certPath: string, keyPath: string): Promise<{ certPem: string; keyPem: string } | null> {
  try {
    return { certPem: await readFile(certPath, "utf8"), keyPem: await readFile(keyPath, "utf8") };
  } catch {
    return null;
  }
}

/** A crude cross-process lock (several devstacks may start at once). */
async function withLock<T>(path: string, work: () => Promise<T>): Promise<T> {
  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      const handle = await open(path, "wx", 0o600);
      await handle.close();
      break;
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "EEXIST") throw error;
      const info = await stat(path).catch(() => null);
      if (info && Date.now() - info.mtimeMs > 30_000) {
        await rm(path, { force: true });
        continue;
      }
      if (Date.now() > deadline) throw new Error(`lock ${path} is held by another process`, { cause: error });
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  try {
    return await work();
  } finally {
    await rm(path, { force: true });
  }
}

/**
 * Returns the certificate and key under `dir` (cert.pem, key.pem), creating
 * them with the openssl CLI when they are missing or unusable. A valid pair
 * is never regenerated.
 */
export async function ensureCert(dir: string): Promise<CertFiles> {
  const certPath = join(dir, "cert.pem");
  const keyPath = join(dir, "key.pem");
  const existing = await readPair(certPath, keyPath);
  if (existing && certProblem(existing.certPem, existing.keyPem) === null) {
    return { certPath, keyPath, ...existing, generated: false };
  }
  await mkdir(dir, { recursive: true, mode: 0o700 });
  return withLock(join(dir, "cert.lock"), async () => {
    const again = await readPair(certPath, keyPath);
    if (again && certProblem(again.certPem, again.keyPem) === null) {
      return { certPath, keyPath, ...again, generated: false };
    }
    const tmpCert = join(dir, `.cert-${process.pid}.pem`);
    const tmpKey = join(dir, `.key-${process.pid}.pem`);
    try {
      await run("openssl", [
        "req",
        "-x509",
        "-newkey",
        "rsa:2048",
        "-nodes",
        "-sha256",
        "-days",
        String(VALIDITY_DAYS),
        "-subj",
        "/CN=Velka devstack (127.0.0.1)",
        "-keyout",
        tmpKey,
        "-out",
        tmpCert,
        "-addext",
        "subjectAltName=IP:127.0.0.1,DNS:localhost",
        "-addext",
        "extendedKeyUsage=serverAuth",
        // Its own trust anchor: clients that take it as their CA file (curl,
        // Node's `ca` / NODE_EXTRA_CA_CERTS) accept it as the server certificate.
        "-addext",
        "basicConstraints=critical,CA:TRUE",
        "-addext",
        "keyUsage=critical,digitalSignature,keyEncipherment,keyCertSign",
      ]);
      await chmod(tmpKey, 0o600);
      await chmod(tmpCert, 0o644);
      await rename(tmpKey, keyPath);
      await rename(tmpCert, certPath);
    } catch (error) {
      await rm(tmpCert, { force: true });
      await rm(tmpKey, { force: true });
      const detail = (error as { stderr?: string }).stderr?.trim() || (error as Error).message;
      throw new Error(`could not create the devstack certificate with openssl: ${detail}`, { cause: error });
    }
    const made = await readPair(certPath, keyPath);
    if (!made) throw new Error("the devstack certificate vanished right after it was made");
    const problem = certProblem(made.certPem, made.keyPem);
    if (problem) throw new Error(`openssl made an unusable certificate: ${problem}`);
    return { certPath, keyPath, ...made, generated: true };
  });
}

/**
 * The HS256 secret for access tokens: `VELKA_DEVSTACK_JWT_SECRET` when set,
 * otherwise `jwt-secret` beside the certificate, made once (mode 0600) so
 * tokens stay valid across restarts.
 */
export async function ensureJwtSecret(dir: string, fromEnv: string | undefined): Promise<string> {
  if (fromEnv) return fromEnv;
  const path = join(dir, "jwt-secret");
  const read = async () => (await readFile(path, "utf8").catch(() => "")).trim();
  const current = await read();
  if (current.length >= 32) return current;
  await mkdir(dir, { recursive: true, mode: 0o700 });
  const secret = randomBytes(48).toString("base64url");
  if (current) {
    // Too short to be ours: replace it.
    await writeFile(path, secret + "\n", { mode: 0o600 });
  } else {
    try {
      await writeFile(path, secret + "\n", { mode: 0o600, flag: "wx" });
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "EEXIST") throw error;
      const raced = await read();
      if (raced.length >= 32) return raced;
      await writeFile(path, secret + "\n", { mode: 0o600 });
    }
  }
  await chmod(path, 0o600);
  return secret;
}
