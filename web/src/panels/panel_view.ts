// One file panel on the screen: header, tab bar, column heads, a list that holds only the rows in view
// (plus six on each side), and the status line. It holds a navigation (the tabs and their moves), draws
// its current tab, and turns mouse events into changes of that tab; it keeps no second copy of the
// truth. Keys reach it only through the command table.

import type { Vfs } from '../fs/vfs';
import { createEl } from '../ui/dom';
import { humanSize } from '../ui/format';
import { fileAndFolderCounts } from '../ui/item_counts';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import type { PanelHost } from './panel_host';
import { PanelNavigation } from './panel_navigation';
import type { PanelFrame, PanelTab } from './panel_tab';
import * as placeText from './place_text';
import { DrawnRows } from './drawn_rows';
import { ListScroll } from './list_scroll';
import type { Row, SortKey } from './rows';
import { folderCounts, markedCounts } from './tab_counts';
import * as tabCursor from './tab_cursor';
import * as tabMarks from './tab_marks';

const OVERSCAN = 6;
const HEAD_KEYS: readonly { key: SortKey; cls: string; label: string }[] = [
  { key: 'name', cls: 'c c-name', label: 'Name' },
  { key: 'size', cls: 'c c-size', label: 'Size' },
  { key: 'mtime', cls: 'c c-date', label: 'Modified' },
];

export type PanelSide = 'left' | 'right';

export class PanelView {
  active = false;
  rowH = 27;
  readonly navigation: PanelNavigation;
  readonly el: HTMLElement;
  readonly hdrDrive = createEl('span', { cls: 'drive' });
  // The path runs left to right inside a right-to-left box, so a long one is cut at its start and the
  // current folder stays in view.
  private readonly hdrPathText = createEl('bdi', { attrs: { dir: 'ltr' } });
  readonly hdrPath = createEl('span', { cls: 'path' }, this.hdrPathText);
  readonly tabsEl = createEl('div', { cls: 'tabs' });
  readonly cols = createEl('div', { cls: 'cols' });
  readonly list = createEl('div', { cls: 'list', attrs: { tabindex: '-1' } });
  readonly rowsEl = createEl('div', { cls: 'rows' });
  readonly spacer = createEl('div', { cls: 'spacer' }, this.rowsEl);
  private readonly scroll = new ListScroll(this.list, () => this.renderRows());
  readonly statusMain = createEl('span', { cls: 'st-main' });
  readonly statusQuick = createEl('span', { cls: 'st-quick' });
  readonly status = createEl('div', { cls: 'status' }, this.statusMain, this.statusQuick);
  private readonly heads: { key: SortKey; el: HTMLElement; label: string }[];
  private readonly drawn = new DrawnRows(this.rowsEl, {
    press: (event, index) => this.pressRow(event, index),
    open: (row) => void this.enter(row),
  });

  constructor(
    readonly side: PanelSide,
    readonly host: PanelHost<PanelView>,
  ) {
    this.navigation = new PanelNavigation({
      showHidden: () => host.showHidden(),
      toast: (text, kind) => host.toast(text, kind),
      changed: () => host.changed(),
      openFile: (row) => host.openFile(this, row),
      askPassword: (archiveName, retry) => host.askPassword(archiveName, retry),
      render: () => this.render(),
    });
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
  }

  // The tabs and their moves, as the rest of the page calls them on a panel.
  get tabs(): readonly PanelTab[] {
    return this.navigation.tabs;
  }

  get ti(): number {
    return this.navigation.ti;
  }

  get tab(): PanelTab {
    return this.navigation.tab;
  }

  get loc() {
    return this.tab.loc;
  }

  init(vfs: Vfs, path: string[] = []): Promise<void> {
    return this.navigation.init(vfs, path);
  }

  goFrames(frames: readonly PanelFrame[], focus?: string): Promise<void> {
    return this.navigation.goFrames(frames, focus);
  }

  goPath(path: readonly string[]): Promise<void> {
    return this.navigation.goPath(path);
  }

  goInCurrent(path: readonly string[], focus?: string): Promise<void> {
    return this.navigation.goInCurrent(path, focus);
  }

  goMount(vfs: Vfs, path: readonly string[] = []): Promise<void> {
    return this.navigation.goMount(vfs, path);
  }

  root(): Promise<void> {
    return this.navigation.root();
  }

  up(): Promise<void> {
    return this.navigation.up();
  }

  enter(row: Row): Promise<void> {
    return this.navigation.enter(row);
  }

  enterArchive(name: string): Promise<void> {
    return this.navigation.enterArchive(name);
  }

  histMove(delta: -1 | 1): Promise<void> {
    return this.navigation.histMove(delta);
  }

  history(): PanelFrame[][] {
    return this.tab.hist;
  }

  newTab(): void {
    this.navigation.newTab();
  }

  closeTab(): void {
    this.navigation.closeTab();
  }

  switchTab(delta: -1 | 1): void {
    this.navigation.switchTab(delta);
  }

  reload(focus?: string): Promise<void> {
    return this.navigation.reload(focus);
  }

  sortBy(key: SortKey): Promise<void> {
    return this.navigation.sortBy(key);
  }

  setActive(active: boolean): void {
    this.active = active;
    this.el.classList.toggle('active', active);
    this.renderRows();
  }

  rowAtCursor(): Row | undefined {
    return tabCursor.rowAtCursor(this.tab);
  }

  current(): Row | undefined {
    return tabCursor.currentRow(this.tab);
  }

  targets(): string[] {
    return tabMarks.targets(this.tab);
  }

  rowsOf(names: readonly string[]): Row[] {
    return tabMarks.rowsOf(this.tab, names);
  }

  toggleMark(name: string): void {
    tabMarks.toggleMark(this.tab, name);
  }

  unmark(names: readonly string[]): void {
    tabMarks.unmarkNames(this.tab, names);
    this.redraw();
  }

  selectAll(filesOnly = false): void {
    tabMarks.selectAll(this.tab, filesOnly);
    this.redraw();
  }

  selectPattern(pattern: string, add: boolean): void {
    tabMarks.selectPattern(this.tab, pattern, add);
    this.redraw();
  }

  selectNone(): void {
    tabMarks.selectNone(this.tab);
    this.redraw();
  }

  invert(): void {
    tabMarks.invert(this.tab);
    this.redraw();
  }

  selectSameExt(add: boolean): void {
    if (tabMarks.selectSameExt(this.tab, add)) this.redraw();
  }

  pageRows(): number {
    return Math.max(1, Math.floor(this.scroll.viewHeight() / this.rowH) - 1);
  }

  setCursor(index: number): void {
    if (!tabCursor.placeCursor(this.tab, index)) return;
    this.ensureVisible();
    this.renderStatus();
  }

  moveCursor(delta: number): void {
    this.setCursor(this.tab.cursor + delta);
  }

  focusName(name: string): void {
    const index = tabCursor.indexOfName(this.tab, name);
    if (index >= 0) this.setCursor(index);
  }

  quickChar(c: string): void {
    if (tabCursor.quickChar(this.tab, c)) this.ensureVisible();
    this.renderStatus();
  }

  quickBack(): void {
    if (tabCursor.quickBack(this.tab)) this.ensureVisible();
    this.renderStatus();
  }

  quickClear(): void {
    tabCursor.quickClear(this.tab);
    this.renderStatus();
  }

  private redraw(): void {
    this.renderRows();
    this.renderStatus();
  }

  pathText(): string {
    return placeText.pathText(this.tab);
  }

  describeLoc(): string {
    return placeText.describeLoc(this.tab);
  }

  promptPath(): string {
    return placeText.promptPath(this.tab);
  }

  pathOf(name: string): string {
    return placeText.pathOf(this.tab, name);
  }

  render(): void {
    const tab = this.tab;
    this.hdrDrive.textContent = tab.frames[0].vfs.label;
    const path = this.pathText();
    this.hdrPathText.textContent = shownText(path);
    this.hdrPath.title = shownText(path);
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
    this.scroll.limit(tab.entries.length * this.rowH);
    this.renderRows();
    this.renderStatus();
  }

  private renderTabs(): void {
    this.tabsEl.replaceChildren();
    this.tabsEl.hidden = this.tabs.length < 2;
    if (this.tabs.length < 2) return;
    this.tabs.forEach((tab, index) => {
      const cls = index === this.ti ? 'tab on' : 'tab';
      this.tabsEl.append(createEl('span', { cls, text: placeText.tabLabel(tab), on: { click: () => this.navigation.selectTab(index) } }));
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
    const height = this.scroll.viewHeight();
    if (y < this.scroll.offset) this.scroll.scrollTo(y);
    else if (y + this.rowH > this.scroll.offset + height) this.scroll.scrollTo(y + this.rowH - height);
    this.renderRows();
  }

  // Rows that stay in view keep their element and are only repainted: a press redraws the rows, and a
  // double-click must land on the element its first press went to.
  renderRows(): void {
    const tab = this.tab;
    if (!tab) return;
    const top = this.scroll.offset;
    const first = Math.max(0, Math.floor(top / this.rowH) - OVERSCAN);
    const end = Math.min(tab.entries.length, Math.ceil((top + (this.scroll.viewHeight() || 600)) / this.rowH) + OVERSCAN);
    this.rowsEl.style.transform = `translateY(${first * this.rowH}px)`;
    this.drawn.show(tab, first, end);
  }

  private pressRow(event: MouseEvent, index: number): void {
    if (event.button !== 0) return;
    this.host.activate(this);
    const row = this.tab.entries[index];
    if (event.ctrlKey && row && !row.up) tabMarks.toggleMark(this.tab, row.name);
    tabCursor.placeCursor(this.tab, index);
    this.redraw();
  }

  renderStatus(): void {
    const tab = this.tab;
    if (!tab) return;
    const marked = tab.sel.size > 0;
    if (marked) {
      const counts = markedCounts(tab);
      this.statusMain.textContent = translateText('{size} marked in {files}, {dirs}', {
        size: humanSize(counts.bytes),
        ...fileAndFolderCounts(counts.files, counts.dirs),
      });
    } else {
      const counts = folderCounts(tab);
      this.statusMain.textContent = translateText('{files} ({size}), {dirs}', {
        size: humanSize(counts.bytes),
        ...fileAndFolderCounts(counts.files, counts.dirs),
      });
    }
    this.statusMain.classList.toggle('marked', marked);
    this.statusQuick.textContent = tab.quick ? translateText('search: {q}', { q: tab.quick }) : '';
    this.statusQuick.hidden = !tab.quick;
  }
}
