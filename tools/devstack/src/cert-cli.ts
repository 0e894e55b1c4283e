// `npm --prefix tools/devstack run cert`: makes the devstack certificate
// (if it is not there yet) without starting anything, and prints its path.
import { cacheDir } from "./config.ts";
import { ensureCert } from "./cert.ts";

ensureCert(cacheDir()).then(
  (cert) => console.log(cert.certPath),
  (error) => {
    console.error(`devstack: ${(error as Error).message}`);
    process.exit(1);
  },
);
