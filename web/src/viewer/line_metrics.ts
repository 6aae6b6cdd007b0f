// Where a character of a long line would be drawn, worked out without laying the line out: the editor
// draws such a line only around what is in sight, and needs the place of that part, of the caret and of the
// line's end. The font is monospaced, so one width serves every character but tabs (to the next stop), wide
// East Asian characters and emoji (measured once), and marks that join the character before them (none).

const MARK_STEP = 1024; // a line's place is kept every this many UTF-16 units
const KEPT_LINES = 16;
const FALLBACK_WIDTH = 8; // where nothing is laid out (tests without a layout engine)

const JOINING = /^[\p{M}\p{Cf}]$/u;
const PICTOGRAPH = /^\p{Extended_Pictographic}$/u;

function isWide(code: number): boolean {
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0xa4cf && code !== 0x303f) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    (code >= 0x20000 && code <= 0x3fffd)
  );
}

export class LineMetrics {
  private charWidth = FALLBACK_WIDTH;
  private wideWidth = 2 * FALLBACK_WIDTH;
  private pictureWidth = 2 * FALLBACK_WIDTH;
  private tabWidth = 4 * FALLBACK_WIDTH;
  private readonly widths = new Map<number, number>();
  // x at every MARK_STEP units of the lines asked about lately, the latest last
  private readonly marks = new Map<string, Float64Array>();

  // Takes the widths from the font as `probe` draws it (the editor's font at its zoom).
  measure(probe: HTMLElement): void {
    const widthOf = (text: string, count: number) => {
      probe.textContent = text.repeat(count);
      return probe.getBoundingClientRect().width / count;
    };
    this.charWidth = widthOf('X', 64) || FALLBACK_WIDTH;
    this.tabWidth = 4 * (widthOf(' ', 64) || this.charWidth);
    this.wideWidth = widthOf('\u4e2d', 16) || 2 * this.charWidth;
    this.pictureWidth = widthOf('\u{1f600}', 16) || 2 * this.charWidth;
    this.widths.clear();
    this.marks.clear();
  }

  // The x of position `ch` of `text`, from the line's start.
  x(text: string, ch: number): number {
    const marks = this.marksOf(text);
    const mark = Math.min(ch >> 10, marks.length - 1);
    return this.advance(text, mark * MARK_STEP, marks[mark], ch);
  }

  // The position of `text` nearest to `x`.
  chAt(text: string, x: number): number {
    const marks = this.marksOf(text);
    let low = 0;
    let high = marks.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (marks[mid] <= x) low = mid;
      else high = mid - 1;
    }
    let ch = low * MARK_STEP;
    let at = marks[low];
    while (ch < text.length) {
      const next = this.advance(text, ch, at, ch + 1);
      if (next > x) return x - at < next - x ? ch : ch + 1;
      at = next;
      ch++;
    }
    return text.length;
  }

  width(text: string): number {
    return this.x(text, text.length);
  }

  private marksOf(text: string): Float64Array {
    let marks = this.marks.get(text);
    if (marks) {
      this.marks.delete(text);
    } else {
      marks = new Float64Array((text.length >> 10) + 1);
      for (let i = 1; i < marks.length; i++) marks[i] = this.advance(text, (i - 1) * MARK_STEP, marks[i - 1], i * MARK_STEP);
      if (this.marks.size >= KEPT_LINES) this.marks.delete(this.marks.keys().next().value!);
    }
    this.marks.set(text, marks);
    return marks;
  }

  // The x of `to`, going from `from` at `x`.
  private advance(text: string, from: number, x: number, to: number): number {
    for (let i = from; i < to; i++) {
      const code = text.charCodeAt(i);
      if (code >= 0x20 && code < 0x7f) x += this.charWidth;
      else if (code === 0x09) x = this.tabStop(x);
      else if (code >= 0xdc00 && code <= 0xdfff) continue; // the second half of a pair, counted with the first
      else x += this.widthOf(code >= 0xd800 && code <= 0xdbff ? (text.codePointAt(i) ?? code) : code);
    }
    return x;
  }

  // The next tab stop, or the one after it when the next is closer than half a blank (as browsers set tabs).
  private tabStop(x: number): number {
    const stop = (Math.floor(x / this.tabWidth) + 1) * this.tabWidth;
    return stop - x < this.tabWidth / 8 ? stop + this.tabWidth : stop;
  }

  private widthOf(code: number): number {
    let width = this.widths.get(code);
    if (width === undefined) {
      const char = String.fromCodePoint(code);
      if (JOINING.test(char) || code < 0x20) width = 0;
      else if (isWide(code)) width = this.wideWidth;
      else if (code >= 0x1f000 && PICTOGRAPH.test(char)) width = this.pictureWidth;
      else width = this.charWidth;
      this.widths.set(code, width);
    }
    return width;
  }
}
