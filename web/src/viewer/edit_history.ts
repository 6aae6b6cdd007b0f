// Undo and redo of the editor: each step is one replaced range with the text it removed and the text it
// put there, and the selection before and after. Characters typed one after another, or deleted one after
// another, form one step until the caret moves by other means.

import type { Pos } from './text_lines';

export interface Selection {
  anchor: Pos;
  head: Pos;
}

export type EditKind = 'type' | 'delete' | 'other';

export interface EditStep {
  from: Pos;
  removed: string;
  inserted: string;
  before: Selection;
  after: Selection;
}

const HISTORY_STEPS = 1000;

// The position after `text` written at `from`.
export function endAfter(from: Pos, text: string): Pos {
  const lastBreak = text.lastIndexOf('\n');
  if (lastBreak === -1) return { line: from.line, ch: from.ch + text.length };
  let breaks = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) breaks++;
  return { line: from.line + breaks, ch: text.length - lastBreak - 1 };
}

const samePos = (a: Pos, b: Pos) => a.line === b.line && a.ch === b.ch;

export class EditHistory {
  private readonly done: EditStep[] = [];
  private readonly undone: EditStep[] = [];
  private openKind: EditKind | null = null;

  record(step: EditStep, kind: EditKind): void {
    this.undone.length = 0;
    const last = this.done[this.done.length - 1];
    if (last && kind !== 'other' && kind === this.openKind && this.joins(last, step, kind)) {
      if (kind === 'type') last.inserted += step.inserted;
      else if (samePos(step.from, last.from)) last.removed += step.removed;
      else {
        last.removed = step.removed + last.removed;
        last.from = step.from;
      }
      last.after = step.after;
    } else {
      this.done.push(step);
      if (this.done.length > HISTORY_STEPS) this.done.shift();
    }
    this.openKind = kind;
  }

  // A caret move or a click ends the step being typed.
  close(): void {
    this.openKind = null;
  }

  takeUndo(): EditStep | undefined {
    const step = this.done.pop();
    if (step) this.undone.push(step);
    this.openKind = null;
    return step;
  }

  takeRedo(): EditStep | undefined {
    const step = this.undone.pop();
    if (step) this.done.push(step);
    this.openKind = null;
    return step;
  }

  private joins(last: EditStep, step: EditStep, kind: EditKind): boolean {
    if (kind === 'type') return step.removed === '' && last.removed === '' && samePos(endAfter(last.from, last.inserted), step.from);
    // Backspace deletes leftwards to last.from; Delete keeps deleting at it.
    return step.inserted === '' && last.inserted === '' && (samePos(step.from, last.from) || samePos(endAfter(step.from, step.removed), last.from));
  }
}
