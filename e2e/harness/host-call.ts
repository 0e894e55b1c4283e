// Page expressions that call the host the way the page's bridge does: a
// "velka:call" event taken by the host's relay, answered by "velka:reply".
// They resolve with the value or reject with the host's plain error text.

// Sends `detail` as the call event's detail, exactly as given.
export const rawHostCall = (detail: string) => `new Promise((resolve, reject) => {
  const id = JSON.parse(${JSON.stringify(detail)}).id;
  const onReply = (event) => {
    const reply = JSON.parse(event.detail);
    if (reply.id !== id) return;
    document.removeEventListener("velka:reply", onReply);
    reply.ok ? resolve(reply.value) : reject(reply.error);
  };
  document.addEventListener("velka:reply", onReply);
  const call = new CustomEvent("velka:call", { detail: ${JSON.stringify(detail)}, cancelable: true });
  if (document.dispatchEvent(call)) {
    document.removeEventListener("velka:reply", onReply);
    reject("no relay took the call");
  }
})`;

let nextId = 1_000_000;
export const hostCall = (cmd: string, args: unknown) => rawHostCall(JSON.stringify({ id: nextId++, cmd, args }));
