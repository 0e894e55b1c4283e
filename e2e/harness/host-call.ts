// Page expressions that call the host the way the page's bridge does: a
// "velka:call" event taken by the host's relay, answered by "velka:reply".
// They resolve with the value or reject with the host's plain error text.

// Script text of a function that sends one call event's detail, exactly as given.
const sendCall = `((detail) => new Promise((resolve, reject) => {
  const id = JSON.parse(detail).id;
  const onReply = (event) => {
    const reply = JSON.parse(event.detail);
    if (reply.id !== id) return;
    document.removeEventListener("velka:reply", onReply);
    reply.ok ? resolve(reply.value) : reject(reply.error);
  };
  document.addEventListener("velka:reply", onReply);
  const call = new CustomEvent("velka:call", { detail, cancelable: true });
  if (document.dispatchEvent(call)) {
    document.removeEventListener("velka:reply", onReply);
    reject("no relay took the call");
  }
}))`;

// Sends `detail` as the call event's detail, exactly as given.
export const rawHostCall = (detail: string) => `${sendCall}(${JSON.stringify(detail)})`;

let nextId = 1_000_000;
export const hostCall = (cmd: string, args: unknown) => rawHostCall(JSON.stringify({ id: nextId++, cmd, args }));

// Script text of a function `(cmd, args) => Promise`, for scripts whose
// arguments are only known in the page. Its ids start far above the page's own.
export const hostCallFunction = `((cmd, args) => {
  window.__e2eNextCallId = (window.__e2eNextCallId ?? 2000000) + 1;
  return ${sendCall}(JSON.stringify({ id: window.__e2eNextCallId, cmd, args }));
})`;
