import { readFileSync, readdirSync } from "node:fs";

function descendants(pid: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // the process ended while we looked
    }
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
}

// The page's collector gives memory back in steps of about 30 MiB every few
// seconds, even with the app idle, so one reading lands anywhere in that saw
// tooth. Samples the total once a second for `seconds` instead.
export async function pssOver(pid: number, seconds: number): Promise<PssWindow> {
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
  };
}


// "<label>: PSS 230.1 MiB, Pss_Anon 101.2 MiB (mean over 30 s; PSS 215.0–245.3 MiB)".
export const pssWindowLine = (label: string, window: PssWindow): string =>
  `${pssLine(label, window.mean)} (mean over ${window.seconds} s; PSS ${mib(window.lowestKiB)}–${mib(window.highestKiB)} MiB)`;
