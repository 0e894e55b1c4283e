/** A flag that one tick at a time may hold. */
export class InFlightGuard {
  private held = false;

  isInFlight(): boolean {
    return this.held;
  }

  /** Takes the flag; yields false and changes nothing when it is already taken. */
  acquire(): boolean {
    if (this.held) return false;
    this.held = true;
    return true;
  }

  release(): void {
    this.held = false;
  }
}
