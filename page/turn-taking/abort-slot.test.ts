import { describe, expect, it } from "vitest";
import { AbortSlot } from "./abort-slot";

describe("AbortSlot", () => {
  it("a new handle aborts the old one, which then no longer owns the slot", () => {
    const slot = new AbortSlot();
    const first = slot.replace();
    const second = slot.replace();
    expect(first.signal.aborted).toBe(true);
    expect(second.signal.aborted).toBe(false);
    expect(slot.release(first)).toBe(false);
    slot.abort();
    expect(second.signal.aborted).toBe(true);
  });

  it("an abort from outside leaves the handle in the slot until its owner releases it", () => {
    const slot = new AbortSlot();
    const handle = slot.replace();
    slot.abort();
    expect(handle.signal.aborted).toBe(true);
    expect(slot.isVacant()).toBe(false);
    expect(slot.release(handle)).toBe(true);
    expect(slot.isVacant()).toBe(true);
  });

  it("a released handle is no longer aborted from outside; an empty slot aborts nothing", () => {
    const slot = new AbortSlot();
    const handle = slot.replace();
    expect(slot.release(handle)).toBe(true);
    slot.abort();
    expect(handle.signal.aborted).toBe(false);
    expect(slot.release(handle)).toBe(false);
  });
});
