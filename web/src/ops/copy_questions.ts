// Taken names met by files copied side by side, decided in walk order. Each file of the walk gets its first
// answer (copied, failed, or its name taken) in whatever order the copies end; a taken name's question waits
// until every file before it in the walk has its first answer, so questions come, and sticky answers apply, in
// the order a copy of one file after another would meet them.

export class QuestionQueue<T> {
  private readonly answered: Uint8Array;
  // every item before this index has its first answer
  private answeredTo = 0;
  private readonly queued: { index: number; taken: T }[] = [];
  private wakes: (() => void)[] = [];

  constructor(items: number) {
    this.answered = new Uint8Array(items);
  }

  // The first answer of the item at `index`: it needs no question.
  answer(index: number): void {
    this.answered[index] = 1;
    while (this.answeredTo < this.answered.length && this.answered[this.answeredTo] === 1) this.answeredTo++;
    for (const wake of this.wakes.splice(0)) wake();
  }

  // The first answer of the item at `index`: its name is taken, and `taken` waits for its turn.
  add(index: number, taken: T): void {
    let at = this.queued.length;
    while (at > 0 && this.queued[at - 1]!.index > index) at--;
    this.queued.splice(at, 0, { index, taken });
    this.answer(index);
  }

  get waiting(): boolean {
    return this.queued.length > 0;
  }

  // Decides the queued names in walk order until none waits and every item before `until` has its first
  // answer. Every item before `until` must be under way, so that its answer comes. `check` runs before each
  // step and may throw (a cancel).
  async settle(until: number, decide: (taken: T) => Promise<void>, check: () => void): Promise<void> {
    for (;;) {
      check();
      const next = this.queued[0];
      if (next && next.index < this.answeredTo) {
        this.queued.shift();
        await decide(next.taken);
      } else if (!next && this.answeredTo >= until) {
        return;
      } else {
        await new Promise<void>((resolve) => this.wakes.push(resolve));
      }
    }
  }
}
