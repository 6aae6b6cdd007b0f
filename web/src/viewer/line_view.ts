// What the editor draws of its text: only the lines in sight (and a few around them), placed in a sizer as
// tall as all lines and as wide as the widest, inside the scrolling box; the caret and the selection over
// them. Large files lay out in the time of a screenful.

import { createEl } from '../ui/dom';
import { ordered, type Pos, type TextLines } from './text_lines';

const SPARE_LINES = 10;
const FALLBACK_LINE_HEIGHT = 18; // where nothing is laid out (tests without a layout engine)
const LINE_END_WIDTH = 6; // a selected line end shows as a small block

export class LineView {
  readonly scroller = createEl('div', { cls: 'ed-ta' });
  readonly sizer = createEl('div', { cls: 'ed-sizer' });
  private readonly layer = createEl('div', { cls: 'ed-lines' });
  private readonly marks = createEl('div', { cls: 'ed-marks' });
  private readonly caret = createEl('div', { cls: 'ed-caret' });
  private readonly probe = createEl('span', { cls: 'ed-probe' });
  private lineHeight = FALLBACK_LINE_HEIGHT;
  private first = 0;
  private shown: HTMLElement[] = [];
  private stale = true;

  constructor(private readonly doc: TextLines) {
    this.sizer.append(this.marks, this.layer, this.caret, this.probe);
    this.scroller.append(this.sizer);
  }

  // After the text changed: the sizer's size and the drawn lines are redone at the next paint.
  textChanged(): void {
    this.stale = true;
  }

  // Measures the line height (it follows zoom and skin) and sizes the sizer.
  measure(): void {
    this.probe.textContent = 'X';
    this.lineHeight = this.probe.getBoundingClientRect().height || FALLBACK_LINE_HEIGHT;
    this.stale = true;
  }

  get rowsInSight(): number {
    return Math.max(1, Math.floor(this.scroller.clientHeight / this.lineHeight));
  }

  // Draws the lines in sight with the selection anchor..head and the caret at head.
  paint(anchor: Pos, head: Pos): void {
    if (this.stale) this.resize();
    const top = Math.max(0, this.scroller.scrollTop - this.sizer.offsetTop);
    const first = Math.max(0, Math.floor(top / this.lineHeight) - SPARE_LINES);
    const last = Math.min(this.doc.lines.length - 1, first + this.rowsInSight + 2 * SPARE_LINES);
    if (this.stale || first !== this.first || last !== this.first + this.shown.length - 1) this.drawLines(first, last);
    this.stale = false;
    this.drawSelection(anchor, head);
    const at = this.pointOf(head);
    this.caret.style.transform = `translate(${at.x}px, ${at.y}px)`;
    this.caret.hidden = anchor.line !== head.line || anchor.ch !== head.ch;
  }

  // Scrolls so that the line of the caret (`head`) is in sight, draws, then scrolls to the caret's column.
  reveal(anchor: Pos, head: Pos): void {
    const top = this.sizer.offsetTop + head.line * this.lineHeight;
    const box = this.scroller;
    if (top < box.scrollTop) box.scrollTop = top;
    else if (top + this.lineHeight > box.scrollTop + box.clientHeight) box.scrollTop = top + this.lineHeight - box.clientHeight;
    this.paint(anchor, head);
    const x = this.sizer.offsetLeft + this.pointOf(head).x;
    if (x < box.scrollLeft + this.sizer.offsetLeft) box.scrollLeft = Math.max(0, x - this.sizer.offsetLeft);
    else if (x + 2 > box.scrollLeft + box.clientWidth) box.scrollLeft = x + 2 - box.clientWidth + this.sizer.offsetLeft;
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
    const text = this.doc.lines[line];
    let low = 0;
    let high = text.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.xOf({ line, ch: mid }) < x) low = mid + 1;
      else high = mid;
    }
    if (low > 0 && x - this.xOf({ line, ch: low - 1 }) < this.xOf({ line, ch: low }) - x) low--;
    return this.doc.clip({ line, ch: low });
  }

  private resize(): void {
    let widest = 0;
    const lines = this.doc.lines;
    for (let i = 1; i < lines.length; i++) if (lines[i].length > lines[widest].length) widest = i;
    this.probe.textContent = lines[widest];
    this.sizer.style.width = `${Math.ceil(this.probe.getBoundingClientRect().width) + LINE_END_WIDTH}px`;
    this.sizer.style.height = `${lines.length * this.lineHeight}px`;
  }

  private drawLines(first: number, last: number): void {
    this.first = first;
    this.shown = [];
    for (let i = first; i <= last; i++) {
      const row = document.createElement('div');
      row.className = 'ed-line';
      row.textContent = this.doc.lines[i];
      this.shown.push(row);
    }
    this.layer.style.transform = `translateY(${first * this.lineHeight}px)`;
    this.layer.replaceChildren(...this.shown);
  }

  private drawSelection(anchor: Pos, head: Pos): void {
    const [from, to] = ordered(anchor, head);
    const rects: HTMLElement[] = [];
    const start = Math.max(from.line, this.first);
    const end = Math.min(to.line, this.first + this.shown.length - 1);
    if (from.line !== to.line || from.ch !== to.ch) {
      for (let line = start; line <= end; line++) {
        const left = line === from.line ? this.xOf(from) : 0;
        const right = line === to.line ? this.xOf(to) : this.xOf({ line, ch: this.doc.lines[line].length }) + LINE_END_WIDTH;
        const rect = createEl('div', { cls: 'ed-sel' });
        rect.style.transform = `translate(${left}px, ${line * this.lineHeight}px)`;
        rect.style.width = `${right - left}px`;
        rect.style.height = `${this.lineHeight}px`;
        rects.push(rect);
      }
    }
    this.marks.replaceChildren(...rects);
  }

  // The width of the line's text before `pos`, measured on the drawn line, so tabs and wide characters count as the font draws them; 0 off screen.
  private xOf(pos: Pos): number {
    const node = this.shown[pos.line - this.first]?.firstChild;
    if (!node || pos.ch === 0) return 0;
    const range = document.createRange();
    range.setStart(node, 0);
    range.setEnd(node, pos.ch);
    if (typeof range.getBoundingClientRect !== 'function') return 0;
    return range.getBoundingClientRect().right - this.sizer.getBoundingClientRect().left;
  }
}
