// The editor's text as an array of lines (without their line feeds), changed by replacing a range, and the
// caret motions over it. A line that no edit touched stays the same string, so comparing two texts line
// by line costs little even for large files.

export interface Pos {
  line: number; // from 0
  ch: number; // UTF-16 units into the line
}

export const comparePos = (a: Pos, b: Pos): number => a.line - b.line || a.ch - b.ch;

export function ordered(a: Pos, b: Pos): [Pos, Pos] {
  return comparePos(a, b) <= 0 ? [a, b] : [b, a];
}

const WORD_CHAR = /[\p{L}\p{N}_]/u;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

export class TextLines {
  lines: string[];

  constructor(text: string) {
    this.lines = text.split('\n');
  }

  text(): string {
    return this.lines.join('\n');
  }

  get end(): Pos {
    return { line: this.lines.length - 1, ch: this.lines[this.lines.length - 1].length };
  }

  clip(pos: Pos): Pos {
    const line = Math.max(0, Math.min(pos.line, this.lines.length - 1));
    return { line, ch: Math.max(0, Math.min(pos.ch, this.lines[line].length)) };
  }

  slice(from: Pos, to: Pos): string {
    if (from.line === to.line) return this.lines[from.line].slice(from.ch, to.ch);
    const inner = this.lines.slice(from.line + 1, to.line);
    return [this.lines[from.line].slice(from.ch), ...inner, this.lines[to.line].slice(0, to.ch)].join('\n');
  }

  // Puts `text` in place of from..to (from <= to); answers the position after the inserted text.
  replace(from: Pos, to: Pos, text: string): Pos {
    const head = this.lines[from.line].slice(0, from.ch);
    const tail = this.lines[to.line].slice(to.ch);
    const inserted = text.split('\n');
    const last = inserted.length - 1;
    const endCh = (last === 0 ? head.length : 0) + inserted[last].length;
    inserted[0] = head + inserted[0];
    inserted[last] += tail;
    if (inserted.length === 1 && from.line === to.line) this.lines[from.line] = inserted[0];
    else this.lines.splice(from.line, to.line - from.line + 1, ...inserted);
    return { line: from.line + last, ch: endCh };
  }

  // One character (a surrogate pair counts as one) to the left or right, across line ends.
  charStep(pos: Pos, dir: -1 | 1): Pos {
    const line = this.lines[pos.line];
    if (dir < 0) {
      if (pos.ch === 0) return pos.line === 0 ? pos : { line: pos.line - 1, ch: this.lines[pos.line - 1].length };
      return { line: pos.line, ch: pos.ch - (pos.ch > 1 && isLowSurrogate(line.charCodeAt(pos.ch - 1)) ? 2 : 1) };
    }
    if (pos.ch === line.length) return pos.line === this.lines.length - 1 ? pos : { line: pos.line + 1, ch: 0 };
    return { line: pos.line, ch: pos.ch + (isLowSurrogate(line.charCodeAt(pos.ch + 1)) ? 2 : 1) };
  }

  // To the start of the word on the left, or past the end of the word on the right, as text boxes move
  // with Ctrl and an arrow; a line end counts as one step.
  wordStep(pos: Pos, dir: -1 | 1): Pos {
    const line = this.lines[pos.line];
    if ((dir < 0 && pos.ch === 0) || (dir > 0 && pos.ch === line.length)) return this.charStep(pos, dir);
    let ch = pos.ch;
    const at = (i: number) => WORD_CHAR.test(line[i]);
    if (dir < 0) {
      while (ch > 0 && !at(ch - 1)) ch--;
      while (ch > 0 && at(ch - 1)) ch--;
    } else {
      while (ch < line.length && !at(ch)) ch++;
      while (ch < line.length && at(ch)) ch++;
    }
    return { line: pos.line, ch };
  }

  // The word (or the run of other characters) around a position, for a double click.
  wordAround(pos: Pos): [Pos, Pos] {
    const line = this.lines[pos.line];
    const isWord = WORD_CHAR.test(line[pos.ch] ?? line[pos.ch - 1] ?? '');
    const same = (i: number) => WORD_CHAR.test(line[i]) === isWord && line[i] !== undefined;
    let start = pos.ch;
    let end = pos.ch;
    while (start > 0 && same(start - 1)) start--;
    while (end < line.length && same(end)) end++;
    return [{ line: pos.line, ch: start }, { line: pos.line, ch: end }];
  }
}
