// The preview of the multi-rename dialog: one row per planned file (the first 2000), old name and
// extension, the new name flagged when it cannot be used, size, date and the folder's location. Only the
// rows in view are drawn, and they are updated in place, so a keystroke costs the same for 20 files as
// for 2000: a spacer row stands for the rows above the drawn ones, another for those below.

import { createEl } from '../ui/dom';
import { formatDate, groupDigits } from '../ui/format';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { splitNameExt } from './mask';
import type { PlanRow, RenameEntry } from './settings';

export const PREVIEW_ROWS = 2000;

const HEADS = ['Old name', 'Ext.', 'New name', 'Size', 'Date', 'Location'];
// rows drawn beyond each edge of the view, so a scroll shows drawn rows before the next draw
const OVERSCAN = 8;
// before the first row is laid out (and where nothing is laid out)
const FALLBACK_ROW_PX = 22;
const FALLBACK_VIEW_PX = 600;

// One drawn row: its cells keep their nodes, and only texts that changed are written.
class DrawnRow {
  readonly el: HTMLTableRowElement;
  private readonly cells: HTMLTableCellElement[];

  constructor() {
    this.cells = ['', '', 'mr-new', 'num', '', 'muted'].map((cls) => createEl('td', { cls }));
    this.el = createEl('tr', {}, this.cells);
  }

  fill(entry: RenameEntry, row: PlanRow, location: string): void {
    const [name, ext] = splitNameExt(entry.name, entry.isDir);
    const cls = row.error !== undefined ? 'err' : row.to === row.from ? 'same' : '';
    if (this.el.className !== cls) this.el.className = cls;
    const texts = [entry.isDir ? `[${name}]` : name, ext, row.to, entry.isDir ? '<DIR>' : groupDigits(entry.size), formatDate(entry.mtime), location];
    texts.forEach((text, i) => {
      const shown = shownText(text);
      if (this.cells[i].textContent !== shown) this.cells[i].textContent = shown;
    });
    const newName = this.cells[2];
    if (row.error !== undefined) newName.title = row.error;
    else newName.removeAttribute('title');
  }
}

function spacerRow(): { row: HTMLTableRowElement; cell: HTMLTableCellElement } {
  const cell = createEl('td', { attrs: { colspan: String(HEADS.length) } });
  return { row: createEl('tr', { cls: 'mr-gap', attrs: { 'aria-hidden': 'true' } }, cell), cell };
}

export class PreviewTable {
  private readonly above = spacerRow();
  private readonly below = spacerRow();
  private readonly body = createEl('tbody');
  private readonly head = createEl('thead', {}, createEl('tr', {}, HEADS.map((head) => createEl('th', { text: translateText(head) }))));
  readonly el = createEl('div', { cls: 'mr-preview' }, createEl('table', { cls: 'mr-table' }, this.head, this.body));
  private readonly drawn: DrawnRow[] = [];
  private entries: readonly RenameEntry[] = [];
  private rows: readonly PlanRow[] = [];
  private location = '';
  private rowPx = 0;

  constructor() {
    this.el.addEventListener('scroll', () => this.draw(), { passive: true });
  }

  show(entries: readonly RenameEntry[], rows: readonly PlanRow[], location: string): void {
    this.entries = entries;
    this.rows = rows;
    this.location = location;
    this.draw();
  }

  private draw(): void {
    const count = Math.min(this.rows.length, PREVIEW_ROWS);
    const rowPx = this.rowPx || FALLBACK_ROW_PX;
    const top = Math.max(0, this.el.scrollTop - this.head.offsetHeight);
    const view = this.el.clientHeight || FALLBACK_VIEW_PX;
    const first = Math.min(count, Math.max(0, Math.floor(top / rowPx) - OVERSCAN));
    const end = Math.min(count, Math.ceil((top + view) / rowPx) + OVERSCAN);
    while (this.drawn.length < end - first) this.drawn.push(new DrawnRow());
    const used = this.drawn.slice(0, end - first);
    used.forEach((drawn, i) => drawn.fill(this.entries[first + i], this.rows[first + i], this.location));
    this.above.cell.style.height = `${first * rowPx}px`;
    this.below.cell.style.height = `${(count - end) * rowPx}px`;
    const wanted = [first > 0 && this.above.row, ...used.map((drawn) => drawn.el), end < count && this.below.row].filter((row) => row !== false);
    const shown = this.body.children;
    if (shown.length !== wanted.length || wanted.some((row, i) => shown[i] !== row)) this.body.replaceChildren(...wanted);
    this.measure(used[0]);
  }

  // The rows' height, once: the first draw in the open dialog measures a row and draws again at its height
  // (asking for it on every draw would lay the dialog out twice per keystroke).
  private measure(sample: DrawnRow | undefined): void {
    if (this.rowPx > 0 || !sample?.el.isConnected) return;
    // fractional: 2000 rounded heights would drift by hundreds of pixels
    const height = sample.el.getBoundingClientRect().height;
    if (height <= 0) return;
    this.rowPx = height;
    this.draw();
  }
}
