/**
 * Holds the abort handle of the one request (or playback) of a kind that may
 * be in flight. A new one replaces and aborts the old; others abort it from
 * outside through the slot.
 */
export class AbortSlot {
  private current: AbortController | null = null;

  /** Aborts the handle in the slot, if any, and yields the new one now in its place. */
  replace(): AbortController {
    this.current?.abort();
    this.current = new AbortController();
    return this.current;
  }

  /**
   * Aborts the handle in the slot, if any. The handle stays until its owner
   * releases it, so the owner can tell an abort from outside (its handle is
   * still there) from being replaced (another handle is).
   */
  abort(): void {
    this.current?.abort();
  }

  /** Whether no handle is in the slot. */
  isVacant(): boolean {
    return this.current === null;
  }

  /** Empties the slot if it still holds `handle`; yields whether it did. */
  release(handle: AbortController): boolean {
    if (this.current !== handle) return false;
    this.current = null;
    return true;
  }
}
