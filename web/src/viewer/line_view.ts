// What the editor draws of its text: only the lines in sight (and a few around them), placed in a sizer as
// tall as all lines and as wide as the widest drawn, inside the scrolling box; the caret and the selection
// over them. A long line is drawn only around the part in sight, at the place LineMetrics works out, so an
// edit never lays out a whole line of megabytes. Places within a drawn line are the browser's own (tabs,
// wide characters, right-to-left text as the font and the bidirectional order draw them).

import { createEl } from '../ui/dom';
import { LineMetrics } from './line_metrics';
import { clusterAfter, clusterBefore, clusterStart, ordered, type Pos, type TextLines } from './text_lines';

const SPARE_LINES = 10;
const FALLBACK_LINE_HEIGHT = 18; // where nothing is laid out (tests without a layout engine)
const LINE_END_WIDTH = 6; // a selected line end shows as a small block
const CARET_WIDTH = 2;
// Lines longer than this (UTF-16 units) are drawn only around what is in sight.
const LONG_LINE = 2000;
// Near a place, two carets this close are one.
const SAME_X = 0.5;

// Characters that make a line run right to left, in part: the Hebrew, Arabic and related blocks and the
// controls that turn a run around.
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefe\u200f\u202b\u202e\u2067\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

export function hasRightToLeft(text: string): boolean {
  return RIGHT_TO_LEFT.test(text);
}

// One line as it is drawn: the part `start`..`end` of `text`, from x = `indent`.
interface DrawnRow {
  element: HTMLElement;
  text: string;
  start: number;
  end: number;
  indent: number;
}

export class LineView {
  readonly scroller = createEl('div', { cls: 'ed-ta' });
  readonly sizer = createEl('div', { cls: 'ed-sizer' });
  private readonly layer = createEl('div', { cls: 'ed-lines' });
  private readonly marks = createEl('div', { cls: 'ed-marks' });
  private readonly caret = createEl('div', { cls: 'ed-caret' });
  // as tall as a drawn line (which an engine may round other than the text in it)
  private readonly probe = createEl('div', { cls: 'ed-probe' });
  private readonly metrics = new LineMetrics();
  private readonly range = document.createRange();
  private lineHeight = FALLBACK_LINE_HEIGHT;
  private first = 0;
  private rows: DrawnRow[] = [];
  private stale = true;
  // the widest line drawn since the text last changed
  private widest = 0;

  constructor(private readonly doc: TextLines) {
    this.sizer.append(this.marks, this.layer, this.caret, this.probe);
    this.scroller.append(this.sizer);
  }

  // After the text changed: the drawn lines and the sizer are redone at the next paint.
  textChanged(): void {
    this.stale = true;
  }

  // Measures the line height and the font's widths (they follow zoom and skin).
  measure(): void {
    this.probe.textContent = 'X';
    this.lineHeight = this.probe.getBoundingClientRect().height || FALLBACK_LINE_HEIGHT;
    this.metrics.measure(this.probe);
    this.probe.textContent = '';
    this.stale = true;
  }

  get rowsInSight(): number {
    return Math.max(1, Math.floor(this.scroller.clientHeight / this.lineHeight));
  }

  // Draws the lines in sight with the selection anchor..head and the caret at head.
  paint(anchor: Pos, head: Pos): void {
    const changed = this.stale;
    this.stale = false;
    const lines = this.doc.lines;
    this.sizer.style.height = `${lines.length * this.lineHeight}px`;
    const top = Math.max(0, this.scroller.scrollTop - this.sizer.offsetTop);
    const first = Math.max(0, Math.floor(top / this.lineHeight) - SPARE_LINES);
    const last = Math.min(lines.length - 1, first + this.rowsInSight + 2 * SPARE_LINES);
    this.drawRows(first, last, changed);
    this.drawSelection(anchor, head);
    const at = this.pointOf(head);
    this.sizer.style.width = `${Math.ceil(Math.max(this.widest, at.x + CARET_WIDTH)) + LINE_END_WIDTH}px`;
    this.caret.style.transform = `translate(${at.x}px, ${at.y}px)`;
    this.caret.hidden = anchor.line !== head.line || anchor.ch !== head.ch;
  }

  // Scrolls so that the caret (`head`) is in sight, and draws.
  reveal(anchor: Pos, head: Pos): void {
    const box = this.scroller;
    const top = this.sizer.offsetTop + head.line * this.lineHeight;
    // whole pixels, which is what an engine may keep of a scroll position
    if (top < box.scrollTop) box.scrollTop = Math.floor(top);
    else if (top + this.lineHeight > box.scrollTop + box.clientHeight) box.scrollTop = Math.ceil(top + this.lineHeight - box.clientHeight);
    this.paint(anchor, head);
    // A long line is drawn around the part in sight: once scrolled to the caret, its part there is drawn and
    // the caret's place is the drawn one.
    for (let pass = 0; pass < 2 && this.scrollToX(this.pointOf(head).x); pass++) this.paint(anchor, head);
  }

  // The place of `pos` in the sizer, in pixels.
  pointOf(pos: Pos): { x: number; y: number } {
    return { x: this.xOf(pos), y: pos.line * this.lineHeight };
  }

  // The text position nearest to a point on the screen.
  posAt(clientX: number, clientY: number): Pos {
    const box = this.sizer.getBoundingClientRect();
    const line = Math.max(0, Math.min(this.doc.lines.length - 1, Math.floor((clientY - box.top) / this.lineHeight)));
    const x = clientX - box.left;
    const row = this.rowOf(line);
    const text = this.doc.lines[line];
    if (!row || x < row.indent - SAME_X || (row.end < text.length && x > this.caretX(row, row.end))) {
      return this.doc.clip({ line, ch: this.metrics.chAt(text, x) });
    }
    return { line, ch: this.nearest(row, x, 0) ?? row.start };
  }

  // The caret's next place to the left (-1) or right (1) on the screen, on the line of `pos` as it is drawn:
  // in right-to-left text that is the other way through the text. Null at that end of the line.
  visualStep(pos: Pos, dir: -1 | 1): Pos | null {
    const row = this.rowOf(pos.line);
    if (!row || pos.ch < row.start || pos.ch > row.end) return null;
    const ch = this.nearest(row, this.caretX(row, pos.ch), dir, pos.ch);
    return ch === null ? null : { line: pos.line, ch };
  }

  private rowOf(line: number): DrawnRow | undefined {
    return this.rows[line - this.first];
  }

  // Scrolls sideways so that x is in sight; true when it scrolled.
  private scrollToX(x: number): boolean {
    const box = this.scroller;
    const left = box.scrollLeft;
    const inBox = this.sizer.offsetLeft + x;
    if (inBox < left + this.sizer.offsetLeft) box.scrollLeft = Math.max(0, Math.floor(inBox - this.sizer.offsetLeft));
    else if (inBox + CARET_WIDTH > left + box.clientWidth) box.scrollLeft = Math.ceil(inBox + CARET_WIDTH - box.clientWidth + this.sizer.offsetLeft);
    return box.scrollLeft !== left;
  }

  // The part of a line to draw: all of a short line; of a long one what is in sight and a screen on each
  // side, or the part drawn already while it still covers what is in sight.
  private partOf(text: string, drawn: DrawnRow | undefined): [number, number] {
    if (text.length <= LONG_LINE) return [0, text.length];
    const width = this.scroller.clientWidth || 1000;
    const left = this.scroller.scrollLeft;
    if (drawn && drawn.text === text && this.covers(drawn, left, left + width)) return [drawn.start, drawn.end];
    const start = clusterStart(text, this.metrics.chAt(text, left - width));
    return [start, Math.max(start, clusterStart(text, this.metrics.chAt(text, left + 2 * width)))];
  }

  private covers(row: DrawnRow, left: number, right: number): boolean {
    return row.indent <= Math.max(0, left) && (row.end === row.text.length || this.metrics.x(row.text, row.end) >= right);
  }

  private drawRows(first: number, last: number, changed: boolean): void {
    const rows: DrawnRow[] = [];
    let redrawn = changed || first !== this.first || last - first + 1 !== this.rows.length;
    for (let line = first; line <= last; line++) {
      const text = this.doc.lines[line];
      const drawn = this.rows[line - this.first];
      const [start, end] = this.partOf(text, drawn);
      if (drawn && drawn.text === text && drawn.start === start && drawn.end === end) {
        rows.push(drawn);
        continue;
      }
      redrawn = true;
      const indent = start === 0 ? 0 : this.metrics.x(text, start);
      const element = createEl('div', { cls: 'ed-line', text: text.slice(start, end) });
      if (indent) element.style.textIndent = `${indent}px`;
      rows.push({ element, text, start, end, indent });
    }
    this.first = first;
    this.rows = rows;
    this.layer.style.transform = `translateY(${first * this.lineHeight}px)`;
    if (!redrawn) return;
    this.layer.replaceChildren(...rows.map((row) => row.element));
    let widest = this.layer.getBoundingClientRect().width;
    for (const row of rows) if (row.text.length > LONG_LINE) widest = Math.max(widest, this.metrics.width(row.text));
    this.widest = changed ? widest : Math.max(this.widest, widest);
  }

  private drawSelection(anchor: Pos, head: Pos): void {
    const [from, to] = ordered(anchor, head);
    const rects: HTMLElement[] = [];
    const mark = (left: number, width: number, line: number) => {
      const rect = createEl('div', { cls: 'ed-sel' });
      rect.style.transform = `translate(${left}px, ${line * this.lineHeight}px)`;
      rect.style.width = `${width}px`;
      rect.style.height = `${this.lineHeight}px`;
      rects.push(rect);
    };
    if (from.line !== to.line || from.ch !== to.ch) {
      for (let line = Math.max(from.line, this.first); line <= Math.min(to.line, this.first + this.rows.length - 1); line++) {
        const row = this.rowOf(line)!;
        const start = Math.max(row.start, line === from.line ? from.ch : 0);
        const end = Math.min(row.end, line === to.line ? to.ch : row.text.length);
        for (const { left, right } of start < end ? this.textRects(row, start, end) : []) mark(left, right - left, line);
        if (line < to.line && row.end === row.text.length) mark(this.caretX(row, row.end), LINE_END_WIDTH, line);
      }
    }
    this.marks.replaceChildren(...rects);
  }

  private xOf(pos: Pos): number {
    const row = this.rowOf(pos.line);
    if (row && pos.ch >= row.start && pos.ch <= row.end) return this.caretX(row, pos.ch);
    return this.metrics.x(this.doc.lines[pos.line], pos.ch);
  }

  // Where the browser draws a caret at `ch` of a drawn row: the first of its places where a run of
  // right-to-left text meets one of left-to-right text, which is the one beside the character before it. An
  // engine that gives a caret's place no box: beside the character before it, else the one after it.
  private caretX(row: DrawnRow, ch: number): number {
    const node = row.element.firstChild;
    if (!(node instanceof Text) || typeof this.range.getClientRects !== 'function') return this.metrics.x(row.text, ch);
    const at = ch - row.start;
    const box = (start: number, end: number) => {
      this.range.setStart(node, start);
      this.range.setEnd(node, end);
      return this.range.getClientRects()[0];
    };
    const left = this.sizer.getBoundingClientRect().left;
    const caret = box(at, at);
    if (caret) return caret.left - left;
    const before = at > 0 ? clusterBefore(node.data, at) : at;
    const after = at < node.data.length ? clusterAfter(node.data, at) : at;
    const side = before < at ? box(before, at) : after > at ? box(at, after) : undefined;
    if (!side) return this.metrics.x(row.text, ch);
    const rightToLeft = hasRightToLeft(before < at ? node.data.slice(before, at) : node.data.slice(at, after));
    return (before < at !== rightToLeft ? side.right : side.left) - left;
  }

  // The boxes the text start..end of a drawn row takes on the screen: one for each run of one direction.
  private textRects(row: DrawnRow, start: number, end: number): { left: number; right: number }[] {
    const node = row.element.firstChild;
    if (!(node instanceof Text) || typeof this.range.getClientRects !== 'function') {
      return [{ left: this.metrics.x(row.text, start), right: this.metrics.x(row.text, end) }];
    }
    this.range.setStart(node, start - row.start);
    this.range.setEnd(node, end - row.start);
    const left = this.sizer.getBoundingClientRect().left;
    return Array.from(this.range.getClientRects(), (rect) => ({ left: rect.left - left, right: rect.right - left }));
  }

  // Of the places between characters of a drawn row (a cluster of characters counts as one): the one
  // nearest to `x` (dir 0), or the nearest to its left (-1) or right (1). Of places drawn at one x, the one
  // nearest in the text to `from`.
  private nearest(row: DrawnRow, x: number, dir: -1 | 0 | 1, from = -1): number | null {
    const places = this.placesOf(row);
    let best: number | null = null;
    let bestX = 0;
    const better = (ch: number, at: number) => {
      if (best === null) return true;
      const closer = dir === 0 ? Math.abs(at - x) - Math.abs(bestX - x) : dir * (at - bestX);
      if (closer < -SAME_X) return true;
      return closer <= SAME_X && from >= 0 && Math.abs(ch - from) < Math.abs(best - from);
    };
    const consider = (ch: number) => {
      if (ch === from) return;
      const at = this.caretX(row, ch);
      if (dir !== 0 && dir * (at - x) <= SAME_X) return;
      if (better(ch, at)) {
        best = ch;
        bestX = at;
      }
    };
    if (dir !== 0 || hasRightToLeft(row.element.textContent ?? '')) {
      places.forEach(consider);
      return best;
    }
    // Left to right throughout: the places lie in the order of the text.
    let low = 0;
    let high = places.length - 1;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.caretX(row, places[mid]) < x) low = mid + 1;
      else high = mid;
    }
    consider(places[low]);
    if (low > 0) consider(places[low - 1]);
    return best;
  }

  private placesOf(row: DrawnRow): number[] {
    const places = [row.start];
    for (let ch = row.start; ch < row.end; ) places.push((ch = clusterAfter(row.text, ch)));
    return places;
  }
}
