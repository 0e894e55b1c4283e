// Stand-in for the companion web application: its page /desktop-auth/callback
// sends the browser on to the app's deep link nelochat://auth/callback with
// the same query. The index lists the devstack's "sent" e-mails.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { AuthService } from "./auth.ts";
import type { StackContext } from "./context.ts";
import { escapeHtml, redirect, sendText } from "./http.ts";
import type { LogEntry } from "./log.ts";

export const DEEP_LINK = "nelochat://auth/callback";

/** The deep link for a callback request's raw query (kept byte for byte). */
export function deepLinkFor(rawUrl: string): string {
  const q = rawUrl.indexOf("?");
  const query = q >= 0 ? rawUrl.slice(q + 1) : "";
  return query ? `${DEEP_LINK}?${query}` : DEEP_LINK;
}

/** A browser asks for HTML; plain HTTP clients get a 302. */
function wantsHtml(req: IncomingMessage): boolean {
  const accept = req.headers.accept ?? "";
  return /\btext\/html\b/i.test(accept);
}

function callbackPage(target: string): string {
  // Parameters that came in the fragment (older error redirects) are added
  // to the query when the query lacks them; the fragment never reaches a server.
  return `<!doctype html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Velka Chat</title>
<style>body{font-family:system-ui,sans-serif;margin:4rem auto;max-width:28rem;text-align:center;color:#333}a{color:#6b4de6}</style>
</head>
<body>
<p>Velka Chat に戻ります…</p>
<p><a id="open" href="${escapeHtml(target)}">Velka Chat を開く</a></p>
<script>
(function () {
  var link = document.getElementById("open");
  var target = link.getAttribute("href");
  if (location.hash.length > 1) {
    var extra = new URLSearchParams(location.hash.slice(1));
    var query = target.indexOf("?") >= 0 ? target.slice(target.indexOf("?") + 1) : "";
    var params = new URLSearchParams(query);
    if (!params.has("code") && !params.has("error_description")) {
      extra.forEach(function (value, key) { if (!params.has(key)) params.append(key, value); });
      target = "${DEEP_LINK}" + (params.toString() ? "?" + params.toString() : "");
      link.setAttribute("href", target);
    }
  }
  location.replace(target);
})();
</script>
</body>
</html>
`;
}

function indexPage(ctx: StackContext, auth: AuthService): string {
  const mails = [...auth.mailbox].reverse();
  const rows = mails.length
    ? mails.map((m) => `<li><b>${escapeHtml(m.to)}</b> (${escapeHtml(m.sentAt)}): <a href="${escapeHtml(m.link)}">${escapeHtml(m.subject)}</a></li>`).join("\n")
    : "<li>まだメールはありません (no e-mail sent yet)</li>";
  return `<!doctype html>
<html lang="ja">
<head><meta charset="utf-8"><title>Velka devstack</title>
<style>body{font-family:system-ui,sans-serif;margin:2rem auto;max-width:48rem;color:#333}code{background:#f3f0ff;padding:0 .2rem}</style>
</head>
<body>
<h1>Velka devstack</h1>
<p>Stand-in for the companion web application. Sign-in redirects go to <code>/desktop-auth/callback</code>, which opens <code>${DEEP_LINK}</code>.</p>
<ul>
<li>auth service: <code>${escapeHtml(ctx.urls.auth)}</code></li>
<li>companion backend: <code>${escapeHtml(ctx.urls.backend)}</code></li>
<li>control API: <code>${escapeHtml(ctx.urls.control)}</code></li>
</ul>
<h2>Mailbox</h2>
<ul>
${rows}
</ul>
</body>
</html>
`;
}

export class WebApp {
  constructor(
    private readonly ctx: StackContext,
    private readonly auth: AuthService,
  ) {}

  handle(req: IncomingMessage, res: ServerResponse, entry: LogEntry, url: URL): void {
    const method = req.method ?? "GET";
    if (method !== "GET" && method !== "HEAD") {
      res.setHeader("Allow", "GET, HEAD");
      entry.error = "method not allowed";
      return sendText(res, 405, "method not allowed\n", "text/plain; charset=utf-8");
    }
    if (url.pathname === "/desktop-auth/callback") {
      const target = deepLinkFor(req.url ?? "");
      if (wantsHtml(req)) {
        res.setHeader("Cache-Control", "no-store");
        return sendText(res, 200, callbackPage(target), "text/html; charset=utf-8");
      }
      return redirect(res, target);
    }
    if (url.pathname === "/" || url.pathname === "/index.html") {
      res.setHeader("Cache-Control", "no-store");
      return sendText(res, 200, indexPage(this.ctx, this.auth), "text/html; charset=utf-8");
    }
    entry.error = "not found";
    sendText(res, 404, "not found\n", "text/plain; charset=utf-8");
  }
}
