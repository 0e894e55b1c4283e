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

// One report line: "<label>: PSS 230.1 MiB, Pss_Anon 101.2 MiB".
export const pssLine = (label: string, pss: Pss): string =>
  `${label}: PSS ${(pss.totalKiB / 1024).toFixed(1)} MiB, Pss_Anon ${(pss.anonKiB / 1024).toFixed(1)} MiB`;
