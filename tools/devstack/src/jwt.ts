// HS256 JSON Web Tokens, as the Supabase auth service issues them.
import { createHmac, timingSafeEqual } from "node:crypto";

export type Claims = Record<string, unknown>;

export type JwtCheck = { ok: true; claims: Claims } | { ok: false; reason: "malformed" | "signature" | "expired" | "claims"; message: string };

const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString("base64url");

export function signJwt(claims: Claims, secret: string): string {
  const head = encode({ alg: "HS256", kid: "velka-devstack", typ: "JWT" });
  const body = encode(claims);
  const signature = createHmac("sha256", secret).update(`${head}.${body}`).digest("base64url");
  return `${head}.${body}.${signature}`;
}

function decodePart(part: string): unknown {
  if (!/^[A-Za-z0-9_-]*$/.test(part)) throw new Error("not base64url");
  return JSON.parse(Buffer.from(part, "base64url").toString("utf8"));
}

/** Checks signature, algorithm, `exp` and the audience `authenticated`. */
export function verifyJwt(token: string, secret: string, nowSeconds = Date.now() / 1000): JwtCheck {
  const parts = token.split(".");
  if (parts.length !== 3) return { ok: false, reason: "malformed", message: "token is malformed" };
  let header: unknown;
  let claims: unknown;
  try {
    header = decodePart(parts[0]);
    claims = decodePart(parts[1]);
  } catch {
    return { ok: false, reason: "malformed", message: "token is malformed" };
  }
  if (!header || typeof header !== "object" || (header as Claims).alg !== "HS256") {
    return { ok: false, reason: "signature", message: "signing method is not HS256" };
  }
  const expected = createHmac("sha256", secret).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2], "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
    return { ok: false, reason: "signature", message: "signature is invalid" };
  }
  if (!claims || typeof claims !== "object" || Array.isArray(claims)) {
    return { ok: false, reason: "malformed", message: "token is malformed" };
  }
  const c = claims as Claims;
  if (typeof c.exp !== "number") return { ok: false, reason: "claims", message: "token has no exp claim" };
  if (c.exp <= nowSeconds) {
    return { ok: false, reason: "expired", message: "token has invalid claims: token is expired" };
  }
  if (typeof c.sub !== "string" || !c.sub) return { ok: false, reason: "claims", message: "token has no sub claim" };
  const aud = Array.isArray(c.aud) ? c.aud : [c.aud];
  if (!aud.includes("authenticated")) {
    return { ok: false, reason: "claims", message: "token has invalid claims: token has invalid audience" };
  }
  return { ok: true, claims: c };
}
