// A count of what holds something up (open dialogs, windows getting ready): each hold is let go once, however
// often its release is called, and the last one let go may be told.

export class HoldCount {
  private count = 0;

  constructor(private readonly allLetGo: () => void = () => {}) {}

  get held(): boolean {
    return this.count > 0;
  }

  hold(): () => void {
    this.count++;
    let holding = true;
    return () => {
      if (!holding) return;
      holding = false;
      this.count--;
      if (this.count === 0) this.allLetGo();
    };
  }
}
