// multipart/form-data bodies of the backend's reply and transcription routes.
import busboy from "busboy";
import type { IncomingMessage } from "node:http";
import { HttpError } from "./http.ts";
import type { PartSummary } from "./log.ts";

export interface Part {
  name: string;
  /** null for a plain form field (no file name). */
  filename: string | null;
  contentType: string;
  data: Buffer;
}

const LIMITS = { fileSize: 32 << 20, files: 32, fields: 64, parts: 96, fieldSize: 1 << 20 };

/** Parses the whole body, keeping the parts in their order; HttpError 400/413 for bad bodies. */
export function parseMultipart(req: IncomingMessage): Promise<Part[]> {
  const type = req.headers["content-type"] ?? "";
  if (!/^multipart\/form-data\b/i.test(type)) {
    req.resume();
    return Promise.reject(new HttpError(400, "expected a multipart/form-data body"));
  }
  let parser: busboy.Busboy;
  try {
    parser = busboy({ headers: req.headers, limits: LIMITS, defParamCharset: "utf8", preservePath: true });
  } catch (error) {
    req.resume();
    return Promise.reject(new HttpError(400, `malformed multipart body: ${(error as Error).message}`));
  }
  return new Promise((resolve, reject) => {
    const parts: Part[] = [];
    let pendingFiles = 0;
    let parsed = false;
    let failed = false;
    const fail = (error: HttpError) => {
      if (failed) return;
      failed = true;
      req.unpipe(parser);
      req.resume();
      reject(error);
    };
    const finish = () => {
      if (!failed && parsed && pendingFiles === 0) resolve(parts);
    };
    parser.on("file", (name, stream, info) => {
      const part: Part = { name, filename: info.filename ?? "", contentType: info.mimeType, data: Buffer.alloc(0) };
      parts.push(part);
      pendingFiles++;
      const chunks: Buffer[] = [];
      stream.on("data", (chunk: Buffer) => chunks.push(chunk));
      stream.on("limit", () => fail(new HttpError(413, `part "${name}" is larger than ${LIMITS.fileSize} bytes`)));
      stream.on("error", (error: Error) => fail(new HttpError(400, `malformed multipart body: ${error.message}`)));
      stream.on("end", () => {
        part.data = Buffer.concat(chunks);
        pendingFiles--;
        finish();
      });
    });
    parser.on("field", (name, value, info) => {
      if (info.valueTruncated) return fail(new HttpError(413, `field "${name}" is larger than ${LIMITS.fieldSize} bytes`));
      parts.push({ name, filename: null, contentType: info.mimeType, data: Buffer.from(value, "utf8") });
    });
    parser.on("partsLimit", () => fail(new HttpError(413, "too many parts")));
    parser.on("filesLimit", () => fail(new HttpError(413, "too many files")));
    parser.on("fieldsLimit", () => fail(new HttpError(413, "too many fields")));
    parser.on("error", (error: Error) => fail(new HttpError(400, `malformed multipart body: ${error.message}`)));
    parser.on("close", () => {
      parsed = true;
      finish();
    });
    req.on("aborted", () => fail(new HttpError(400, "request aborted")));
    req.pipe(parser);
  });
}

export function summarize(parts: Part[]): PartSummary[] {
  return parts.map((p) => ({
    name: p.name,
    filename: p.filename,
    contentType: p.contentType,
    size: p.data.length,
    ...(p.filename === null ? { value: p.data.toString("utf8").slice(0, 200) } : {}),
  }));
}
