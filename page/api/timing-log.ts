export interface TimingLog {
  /** Logs the time since the previous step (or the start). */
  step(label: string): void;
  /** Logs the time since the start. */
  total(label: string): void;
}

export function startTimingLog(): TimingLog {
  const id = crypto.randomUUID().slice(0, 8);
  const startedAt = performance.now();
  let lastAt = startedAt;
  const write = (label: string, ms: number) => console.info(`[timing:${id}] ${label} ${Math.round(ms)}ms`);
  return {
    step(label) {
      const now = performance.now();
      write(label, now - lastAt);
      lastAt = now;
    },
    total(label) {
      write(label, performance.now() - startedAt);
    },
  };
}
