// One file panel on the screen: header, tab bar, column heads, a list that holds only the rows in view
// (plus six on each side), and the status line. It draws from its current tab and holds no second
// copy of the truth; keys reach it only through the command table.

import type { FsEntry } from '../fs/vfs';
import { createEl } from '../ui/dom';
import { extOf, formatDate, humanSize } from '../ui/format';
import { translateText } from '../ui/translate';
import { fileIcon } from './icons';
import type { PanelHost } from './panel_host';
import { PanelNavigation } from './panel_navigation';
import { buildRows, quickFind, type Row, type SortKey } from './rows';

const OVERSCAN = 6;
const HEAD_KEYS: readonly { key: SortKey; cls: string; label: string }[] = [
  { key: 'name', cls: 'c c-name', label: 'Name' },
  { key: 'size', cls: 'c c-size', label: 'Size' },
  { key: 'mtime', cls: 'c c-date', label: 'Modified' },
];

export type PanelSide = 'left' | 'right';

// Scrolling draws dozens of rows a frame: each icon is parsed once and cloned from then on.
const iconTemplates = new Map<string, HTMLElement>();

function iconElement(row: Row): Node {
  const icon = fileIcon(row.isDir, extOf(row.name), row.up === true);
  let template = iconTemplates.get(icon.cls);
  if (!template) {
    template = createEl('span', { cls: 'ico ' + icon.cls, html: icon.html });
    iconTemplates.set(icon.cls, template);
  }
  return template.cloneNode(true);
}

export class PanelView extends PanelNavigation {
  active = false;
  rowH = 27;
  private raf = 0;
  readonly el: HTMLElement;
  readonly hdrDrive = createEl('span', { cls: 'drive' });
  readonly hdrPath = createEl('span', { cls: 'path' });
  readonly tabsEl = createEl('div', { cls: 'tabs' });
  readonly cols = createEl('div', { cls: 'cols' });
  readonly list = createEl('div', { cls: 'list', attrs: { tabindex: '-1' } });
  readonly rowsEl = createEl('div', { cls: 'rows' });
  readonly spacer = createEl('div', { cls: 'spacer' }, this.rowsEl);
  readonly statusMain = createEl('span', { cls: 'st-main' });
  readonly statusQuick = createEl('span', { cls: 'st-quick' });
  readonly status = createEl('div', { cls: 'status' }, this.statusMain, this.statusQuick);
  private readonly heads: { key: SortKey; el: HTMLElement; label: string }[];

  constructor(
    readonly side: PanelSide,
    host: PanelHost<PanelView>,
  ) {
    super(host as PanelHost<PanelNavigation>);
    this.list.append(this.spacer);
    this.heads = HEAD_KEYS.map(({ key, cls, label }) => {
      const el = createEl('span', { cls, on: { click: () => void this.sortBy(key) } });
      return { key, el, label: translateText(label) };
    });
    this.cols.append(...this.heads.map((h) => h.el));
    this.el = createEl(
      'section',
      { cls: 'panel ' + side, attrs: { 'aria-label': side + ' panel' }, on: { mousedown: () => this.host.activate(this) } },
      createEl('div', { cls: 'hdr' }, this.hdrDrive, this.hdrPath),
      this.tabsEl,
      this.cols,
      this.list,
      this.status,
    );
    this.list.addEventListener('scroll', () => {
      if (this.raf) return;
      this.raf = requestAnimationFrame(() => {
        this.raf = 0;
        this.renderRows();
      });
    });
  }

  setActive(active: boolean): void {
    this.active = active;
    this.el.classList.toggle('active', active);
    this.renderRows();
  }

  private withUpRow(): boolean {
    return this.tab.frame.path.length > 0 || this.tab.frames.length > 1;
  }

  build(listing: readonly FsEntry[]): Row[] {
    const tab = this.tab;
    return buildRows(listing, { key: tab.sortKey, asc: tab.asc, dirSizes: tab.dirSizes }, this.host.showHidden(), this.withUpRow());
  }

  async sortBy(key: SortKey): Promise<void> {
    const tab = this.tab;
    if (tab.sortKey === key) tab.asc = !tab.asc;
    else {
      tab.sortKey = key;
      tab.asc = key === 'name' || key === 'ext';
    }
    await this.reload();
  }

  rowAtCursor(): Row | undefined {
    return this.tab.entries[this.tab.cursor];
  }

  current(): Row | undefined {
    const row = this.rowAtCursor();
    return row && !row.up ? row : undefined;
  }

  targets(): string[] {
    const tab = this.tab;
    if (tab.sel.size > 0) return tab.entries.filter((e) => tab.sel.has(e.name)).map((e) => e.name);
    const row = this.current();
    return row ? [row.name] : [];
  }

  rowsOf(names: readonly string[]): Row[] {
    const wanted = new Set(names);
    return this.tab.entries.filter((e) => !e.up && wanted.has(e.name));
  }

  toggleMark(name: string): void {
    const sel = this.tab.sel;
    if (sel.has(name)) sel.delete(name);
    else sel.add(name);
  }

  private markWhere(test: (row: Row) => boolean, mark: (row: Row) => boolean): void {
    for (const row of this.tab.entries) {
      if (row.up || !test(row)) continue;
      if (mark(row)) this.tab.sel.add(row.name);
      else this.tab.sel.delete(row.name);
    }
    this.redraw();
  }

  selectAll(filesOnly = false): void {
    this.markWhere((row) => !filesOnly || !row.isDir, () => true);
  }

  selectNone(): void {
    this.tab.sel.clear();
    this.redraw();
  }

  invert(): void {
    this.markWhere(() => true, (row) => !this.tab.sel.has(row.name));
  }

  selectSameExt(add: boolean): void {
    const row = this.current();
    if (!row) return;
    const ext = extOf(row.name);
    this.markWhere((r) => !r.isDir && extOf(r.name) === ext, () => add);
  }

  pageRows(): number {
    return Math.max(1, Math.floor(this.list.clientHeight / this.rowH) - 1);
  }

  setCursor(index: number): void {
    const count = this.tab.entries.length;
    if (count === 0) return;
    this.tab.cursor = Math.max(0, Math.min(index, count - 1));
    this.ensureVisible();
    this.renderStatus();
  }

  moveCursor(delta: number): void {
    this.setCursor(this.tab.cursor + delta);
  }

  focusName(name: string): void {
    const index = this.tab.entries.findIndex((e) => e.name === name);
    if (index >= 0) this.setCursor(index);
  }

  quickChar(c: string): void {
    this.tab.quick += c;
    this.quickSearch();
  }

  quickBack(): void {
    this.tab.quick = this.tab.quick.slice(0, -1);
    if (this.tab.quick) this.quickSearch();
    this.renderStatus();
  }

  quickClear(): void {
    this.tab.quick = '';
    this.renderStatus();
  }

  private quickSearch(): void {
    const hit = quickFind(this.tab.entries, this.tab.cursor, this.tab.quick);
    if (hit >= 0) this.setCursor(hit);
    this.renderStatus();
  }

  private redraw(): void {
    this.renderRows();
    this.renderStatus();
  }

  pathText(): string {
    let text = '';
    this.tab.frames.forEach((frame, i) => {
      if (i > 0) text += '/' + frame.title;
      if (frame.path.length > 0) text += '/' + frame.path.join('/');
      else if (i === 0) text += '/';
    });
    return text;
  }

  describeLoc(): string {
    const label = this.tab.frames[0].vfs.label;
    return label + (label.endsWith(':') ? '' : ':') + this.pathText();
  }

  dosPath(): string {
    const label = this.tab.frames[0].vfs.label;
    const drive = /^[A-Za-z]:/.test(label) ? label.slice(0, 2) : '';
    return drive + (this.pathText() || '/').replace(/\//g, '\\');
  }

  pathOf(name: string): string {
    const where = this.describeLoc();
    return where + (where.endsWith('/') ? '' : '/') + name;
  }

  render(): void {
    const tab = this.tab;
    this.hdrDrive.textContent = tab.frames[0].vfs.label;
    const path = this.pathText();
    this.hdrPath.textContent = path;
    this.hdrPath.title = path;
    this.el.classList.toggle('in-archive', tab.frames.length > 1);
    this.renderTabs();
    for (const head of this.heads) {
      const sorted = head.key === tab.sortKey || (head.key === 'name' && tab.sortKey === 'ext');
      head.el.classList.toggle('sorted', sorted);
      const arrow = tab.asc ? '▲' : '▼';
      if (!sorted) head.el.textContent = head.label;
      else if (tab.sortKey === 'ext' && head.key === 'name') head.el.textContent = `${head.label} (${translateText('ext')}) ${arrow}`;
      else head.el.textContent = `${head.label} ${arrow}`;
    }
    this.measure();
    this.spacer.style.height = `${tab.entries.length * this.rowH}px`;
    this.list.scrollTop = this.list.scrollTop;
    this.renderRows();
    this.renderStatus();
  }

  private renderTabs(): void {
    this.tabsEl.replaceChildren();
    this.tabsEl.hidden = this.tabs.length < 2;
    if (this.tabs.length < 2) return;
    this.tabs.forEach((tab, index) => {
      const frame = tab.frame;
      const name = frame.path.length ? frame.path[frame.path.length - 1] : tab.frames.length > 1 ? frame.title : tab.frames[0].vfs.label;
      this.tabsEl.append(
        createEl('span', { cls: index === this.ti ? 'tab on' : 'tab', text: name, on: { click: () => this.selectTab(index) } }),
      );
    });
  }

  measure(): void {
    const value = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--row-h'));
    if (value > 8) this.rowH = value;
  }

  relayout(): void {
    this.measure();
    this.render();
  }

  ensureVisible(): void {
    const y = this.tab.cursor * this.rowH;
    const height = this.list.clientHeight;
    if (y < this.list.scrollTop) this.list.scrollTop = y;
    else if (y + this.rowH > this.list.scrollTop + height) this.list.scrollTop = y + this.rowH - height;
    this.renderRows();
  }

  renderRows(): void {
    const tab = this.tab;
    if (!tab) return;
    const top = this.list.scrollTop;
    const first = Math.max(0, Math.floor(top / this.rowH) - OVERSCAN);
    const end = Math.min(tab.entries.length, Math.ceil((top + (this.list.clientHeight || 600)) / this.rowH) + OVERSCAN);
    this.rowsEl.style.transform = `translateY(${first * this.rowH}px)`;
    const rows: HTMLElement[] = [];
    for (let index = first; index < end; index++) rows.push(this.rowElement(tab.entries[index], index));
    this.rowsEl.replaceChildren(...rows);
  }

  private sizeText(row: Row): string {
    if (row.up) return '';
    if (!row.isDir) return humanSize(row.size);
    const computed = this.tab.dirSizes.get(row.name);
    return computed === undefined ? '‹' + translateText('dir') + '›' : humanSize(computed);
  }

  private rowElement(row: Row, index: number): HTMLElement {
    const tab = this.tab;
    const classes = ['row'];
    if (index === tab.cursor) classes.push('cur');
    if (tab.sel.has(row.name) && !row.up) classes.push('sel');
    if (row.isDir) classes.push('dir');
    if (index % 2 === 1) classes.push('alt');
    const icon = iconElement(row);
    const dim = row.isDir && !row.up && !tab.dirSizes.has(row.name);
    return createEl(
      'div',
      {
        cls: classes.join(' '),
        on: {
          mousedown: (event) => this.pressRow(event, index),
          dblclick: () => void this.enter(row),
        },
      },
      createEl('span', { cls: 'c c-name' }, icon, createEl('span', { cls: 'nm', text: row.name })),
      createEl('span', { cls: dim ? 'c c-size dim' : 'c c-size', text: this.sizeText(row) }),
      createEl('span', { cls: 'c c-date', text: formatDate(row.mtime) }),
    );
  }

  private pressRow(event: MouseEvent, index: number): void {
    if (event.button !== 0) return;
    this.host.activate(this);
    const row = this.tab.entries[index];
    if (event.ctrlKey && row && !row.up) this.toggleMark(row.name);
    this.tab.cursor = index;
    this.redraw();
  }

  renderStatus(): void {
    const tab = this.tab;
    if (!tab) return;
    const rows = tab.entries.filter((e) => !e.up);
    const sizeOf = (row: Row) => (row.isDir ? (tab.dirSizes.get(row.name) ?? 0) : row.size);
    const marked = rows.filter((r) => tab.sel.has(r.name));
    const files = (list: Row[]) => list.filter((r) => !r.isDir);
    if (marked.length > 0) {
      this.statusMain.textContent = translateText('{size} marked in {files} files, {dirs} folders', {
        size: humanSize(marked.reduce((sum, r) => sum + sizeOf(r), 0)),
        files: files(marked).length,
        dirs: marked.length - files(marked).length,
      });
    } else {
      this.statusMain.textContent = translateText('{files} files ({size}), {dirs} folders', {
        files: files(rows).length,
        size: humanSize(files(rows).reduce((sum, r) => sum + r.size, 0)),
        dirs: rows.length - files(rows).length,
      });
    }
    this.statusMain.classList.toggle('marked', marked.length > 0);
    this.statusQuick.textContent = tab.quick ? translateText('search: {q}', { q: tab.quick }) : '';
    this.statusQuick.hidden = !tab.quick;
  }
}
