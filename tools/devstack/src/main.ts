// `npm run devstack`: starts the local stand-ins, prints where they are and
// "devstack ready", and stops cleanly on SIGINT/SIGTERM.
import { cacheDir, DEMO_EMAIL, DEMO_PASSWORD, ports, publishableKey } from "./config.ts";
import { ensureCert, ensureJwtSecret } from "./cert.ts";
import type { Options } from "./scripts.ts";
import { startStack } from "./stack.ts";

function optionsFromEnv(env: NodeJS.ProcessEnv): Partial<Options> {
  const options: Partial<Options> = {};
  const ttl = env.VELKA_DEVSTACK_ACCESS_TOKEN_TTL;
  if (ttl) {
    if (!/^\d+$/.test(ttl) || Number(ttl) < 1) throw new Error(`VELKA_DEVSTACK_ACCESS_TOKEN_TTL must be a number of seconds: ${ttl}`);
    options.accessTokenExpirySeconds = Number(ttl);
  }
  const autoconfirm = env.VELKA_DEVSTACK_AUTOCONFIRM;
  if (autoconfirm) options.signupRequiresConfirmation = !["1", "true", "yes"].includes(autoconfirm.toLowerCase());
  return options;
}

async function main(): Promise<void> {
  const env = process.env;
  const key = publishableKey(env);
  const dir = cacheDir(env);
  const cert = await ensureCert(dir);
  const jwtSecret = await ensureJwtSecret(dir, env.VELKA_DEVSTACK_JWT_SECRET);
  const stack = await startStack({
    publishableKey: key,
    jwtSecret,
    tls: { cert: cert.certPem, key: cert.keyPem },
    ports: ports(env),
    options: optionsFromEnv(env),
    quiet: env.VELKA_DEVSTACK_QUIET === "1",
  });

  console.log(`auth service: ${stack.urls.auth}`);
  console.log(`companion backend: ${stack.urls.backend}`);
  console.log(`web application: ${stack.urls.webapp}`);
  console.log(`control API: ${stack.urls.control}`);
  console.log(`certificate: ${cert.certPath}${cert.generated ? " (new)" : ""}`);
  console.log(`publishable key: ${key}`);
  console.log(`demo account: ${DEMO_EMAIL} / ${DEMO_PASSWORD}`);
  if (!key) console.log("warning: the publishable key is empty; the auth service refuses every request");
  console.log("devstack ready");

  let stopping = false;
  const stop = (signal: string) => {
    if (stopping) {
      console.log(`devstack: ${signal} again, exiting at once`);
      process.exit(1);
    }
    stopping = true;
    const force = setTimeout(() => {
      console.log("devstack: servers did not close in time, exiting");
      process.exit(1);
    }, 5000);
    force.unref();
    stack.stop().then(
      () => {
        console.log("devstack stopped");
        process.exit(0);
      },
      (error) => {
        console.error(`devstack: stop failed: ${(error as Error).message}`);
        process.exit(1);
      },
    );
  };
  process.on("SIGINT", () => stop("SIGINT"));
  process.on("SIGTERM", () => stop("SIGTERM"));
}

// A stand-in must not fall over on one bad request: report and go on.
process.on("uncaughtException", (error) => console.error(`[devstack] uncaught exception: ${error.stack ?? error}`));
process.on("unhandledRejection", (reason) => console.error(`[devstack] unhandled rejection: ${reason instanceof Error ? reason.stack : String(reason)}`));

main().catch((error) => {
  console.error(`devstack: ${(error as Error).message}`);
  process.exit(1);
});
