import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

// The fields of /proc/PID/stat after the command's name, its state first; null once the process has ended.
function statFields(pid: number | string): string[] | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  } catch {
    return null;
  }
}

function descendants(pid: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = statFields(entry);
    if (!fields) continue;
    const parent = Number(fields[1]);
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const all = [pid];
  for (let i = 0; i < all.length; i += 1) all.push(...(children.get(all[i]) ?? []));
  return all;
}

export interface Pss {
  /** Proportional set size in KiB. */
  totalKiB: number;
  /** Its anonymous part (heap, JIT, GL buffers): unlike shared libraries' share, it does not shrink when other programs map the same files. */
  anonKiB: number;
}

// PSS of a process and all its descendants (the web processes).
export function totalPss(pid: number): Pss {
  const sum = { totalKiB: 0, anonKiB: 0 };
  for (const p of descendants(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      sum.totalKiB += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      sum.anonKiB += Number(/^Pss_Anon:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return sum;
}

// Total PSS in KiB of a process and all its descendants.
export const totalPssKiB = (pid: number): number => totalPss(pid).totalKiB;

const mib = (kiB: number) => (kiB / 1024).toFixed(1);

// One report line: "<label>: PSS 230.1 MiB, Pss_Anon 101.2 MiB".
export const pssLine = (label: string, pss: Pss): string => `${label}: PSS ${mib(pss.totalKiB)} MiB, Pss_Anon ${mib(pss.anonKiB)} MiB`;

export interface PssWindow {
  /** The samples' mean. */
  mean: Pss;
  /** The lowest and highest total PSS sampled, in KiB. */
  lowestKiB: number;
  highestKiB: number;
  seconds: number;
  /** CPU time of all the processes over the window, in percent of one core. */
  cpuPercent: number;
}

const CLOCK_TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// User and system CPU seconds a process and its descendants have used so far.
function cpuSeconds(pid: number): number {
  let ticks = 0;
  for (const p of descendants(pid)) {
    const fields = statFields(p);
    // User and system time.
    if (fields) ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks / CLOCK_TICKS_PER_SECOND;
}

// Memory rises and falls with the page's collections, by tens of MiB where
// nothing collects short-lived objects early, so one reading lands anywhere
// in that saw tooth. Samples the total once a second for `seconds` instead.
export async function pssOver(pid: number, seconds: number): Promise<PssWindow> {
  const cpuAtStart = cpuSeconds(pid);
  const startedAt = performance.now();
  const totals: number[] = [];
  let anonKiB = 0;
  for (let sample = 0; sample < seconds; sample += 1) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const pss = totalPss(pid);
    totals.push(pss.totalKiB);
    anonKiB += pss.anonKiB;
  }
  const totalKiB = totals.reduce((sum, kiB) => sum + kiB, 0);
  return {
    mean: { totalKiB: totalKiB / totals.length, anonKiB: anonKiB / totals.length },
    lowestKiB: Math.min(...totals),
    highestKiB: Math.max(...totals),
    seconds,
    cpuPercent: ((cpuSeconds(pid) - cpuAtStart) / ((performance.now() - startedAt) / 1000)) * 100,
  };
}

// "<label>: PSS 230.1 MiB, Pss_Anon 101.2 MiB (mean over 30 s; PSS 215.0–245.3 MiB; CPU 31 % of a core)".
export const pssWindowLine = (label: string, window: PssWindow): string =>
  `${pssLine(label, window.mean)} (mean over ${window.seconds} s; PSS ${mib(window.lowestKiB)}–${mib(window.highestKiB)} MiB; ` +
  `CPU ${window.cpuPercent.toFixed(0)} % of a core)`;
