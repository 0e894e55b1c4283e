// Update files the tests publish through the control API: the manifest that
// `GET /updates/latest.json` answers (unless a script step overrides it) and
// archives served under `/updates/<name>`.
import type { ServerResponse } from "node:http";
import { gzipSync } from "node:zlib";
import { HttpError, sleep } from "./http.ts";

/**
 * How an archive goes out: `length` with Content-Length, `chunked` without
 * one, `gzip` compressed in transit (Content-Encoding), so that the announced
 * length is smaller than what the client receives once decoded.
 */
export const DELIVERIES = ["length", "chunked", "gzip"] as const;
export type Delivery = (typeof DELIVERIES)[number];

interface Archive {
  bytes: Buffer;
  delivery: Delivery;
  /** Pause between 64 KiB pieces, so a client can watch the progress. */
  chunkDelayMs: number;
}

const CHUNK = 64 * 1024;

export class UpdateFiles {
  manifest: unknown = null;
  private archives = new Map<string, Archive>();

  reset(): void {
    this.manifest = null;
    this.archives.clear();
  }

  putArchive(name: string, bytes: Buffer, delivery: string | null, chunkDelayMs: string | null): { name: string; size: number; delivery: Delivery } {
    if (!/^[A-Za-z0-9._-]+$/.test(name) || name === "latest.json") throw new HttpError(400, `not an archive name: ${JSON.stringify(name)}`);
    const chosen = (delivery ?? "length") as Delivery;
    if (!DELIVERIES.includes(chosen)) throw new HttpError(400, `delivery must be one of ${DELIVERIES.join(", ")}`);
    const delay = Number(chunkDelayMs ?? 0);
    if (!Number.isInteger(delay) || delay < 0 || delay > 10_000) throw new HttpError(400, "chunkDelayMs must be an integer from 0 to 10000");
    this.archives.set(name, { bytes, delivery: chosen, chunkDelayMs: delay });
    return { name, size: bytes.length, delivery: chosen };
  }

  /** Sends archive `name`; 404 when none was published. */
  async sendArchive(name: string, res: ServerResponse): Promise<void> {
    const archive = this.archives.get(name);
    if (!archive) throw new HttpError(404, `no update archive ${name}`);
    res.statusCode = 200;
    res.setHeader("Content-Type", "application/gzip");
    if (archive.delivery === "gzip") {
      const encoded = gzipSync(archive.bytes);
      res.setHeader("Content-Encoding", "gzip");
      res.setHeader("Content-Length", encoded.length);
      res.end(encoded);
      return;
    }
    if (archive.delivery === "length") res.setHeader("Content-Length", archive.bytes.length);
    // Several writes, so a chunked answer really arrives in pieces.
    for (let offset = 0; offset < archive.bytes.length && !res.destroyed; offset += CHUNK) {
      if (offset > 0 && archive.chunkDelayMs > 0) await sleep(archive.chunkDelayMs);
      res.write(archive.bytes.subarray(offset, offset + CHUNK));
    }
    res.end();
  }
}
