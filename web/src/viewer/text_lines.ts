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

// A string joined from parts is kept by the engine as a tree of them, which every later look at one of its
// characters walks; a regular expression lays it out flat once, in place. Worth it for long lines only.
const FLAT = /^/;
const FLAT_FROM = 4096;

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
// How far around a position the text is segmented: farther than any cluster but a pathological one.
const CLUSTER_REACH = 128;

// Below U+0300 (where combining marks begin) a character is a cluster of its own unless what follows
// joins it; a carriage return may pair with a line feed.
const standsAlone = (code: number) => code < 0x300 && code !== 0x0d;

// The cluster boundaries of `line` from about `from` to about `to`: the text is segmented from a character
// that starts a cluster, so that a pair of regional indicators is not split.
function boundariesNear(line: string, from: number, to: number): number[] {
  let start = Math.max(0, from - CLUSTER_REACH);
  while (start > 0 && !standsAlone(line.charCodeAt(start))) start--;
  const end = Math.min(line.length, to + CLUSTER_REACH);
  const found = [...graphemes.segment(line.slice(start, end))].map((segment) => start + segment.index);
  found.push(end);
  return found;
}

// The start of the cluster after the one at `ch` (`ch` inside a cluster: its end).
export function clusterAfter(line: string, ch: number): number {
  if (ch >= line.length) return line.length;
  if (standsAlone(line.charCodeAt(ch)) && (ch + 1 === line.length || standsAlone(line.charCodeAt(ch + 1)))) return ch + 1;
  return boundariesNear(line, ch, ch + 1).find((b) => b > ch) ?? line.length;
}

// The start of the cluster before `ch` (`ch` inside a cluster: its start).
export function clusterBefore(line: string, ch: number): number {
  if (ch <= 0) return 0;
  if (standsAlone(line.charCodeAt(ch - 1)) && (ch === line.length || standsAlone(line.charCodeAt(ch)))) return ch - 1;
  let before = 0;
  for (const boundary of boundariesNear(line, ch - 1, ch)) if (boundary < ch) before = boundary;
  return before;
}

// `ch` moved back to the start of the cluster it lies in.
export function clusterStart(line: string, ch: number): number {
  if (ch <= 0 || ch >= line.length) return Math.max(0, Math.min(ch, line.length));
  return clusterAfter(line, clusterBefore(line, ch)) === ch ? ch : clusterBefore(line, ch);
}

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

  // The nearest position in the text, at the start of a character cluster.
  clip(pos: Pos): Pos {
    const line = Math.max(0, Math.min(pos.line, this.lines.length - 1));
    return { line, ch: clusterStart(this.lines[line], pos.ch) };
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
    for (const line of [inserted[0], inserted[last]]) if (line.length > FLAT_FROM) FLAT.test(line);
    if (inserted.length === 1 && from.line === to.line) this.lines[from.line] = inserted[0];
    else this.lines.splice(from.line, to.line - from.line + 1, ...inserted);
    return { line: from.line + last, ch: endCh };
  }

  // One character as the reader sees it (a cluster: an emoji of several code points, a letter and its
  // accents) back or forth in the text, across line ends.
  charStep(pos: Pos, dir: -1 | 1): Pos {
    const line = this.lines[pos.line];
    if (dir < 0) {
      if (pos.ch === 0) return pos.line === 0 ? pos : { line: pos.line - 1, ch: this.lines[pos.line - 1].length };
      return { line: pos.line, ch: clusterBefore(line, pos.ch) };
    }
    if (pos.ch === line.length) return pos.line === this.lines.length - 1 ? pos : { line: pos.line + 1, ch: 0 };
    return { line: pos.line, ch: clusterAfter(line, pos.ch) };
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
