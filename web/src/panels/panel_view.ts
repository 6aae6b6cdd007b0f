// One file panel on the screen: header, tab bar, column heads, a list that holds only the rows in view
// (plus six on each side), and the status line. It holds a navigation (the tabs and their moves), draws
// its current tab, and applies changes of that tab, its own mouse events' among them, through one door
// that draws once after; it keeps no second copy of the truth. Keys reach it only through the command
// table.

import { createEl } from '../ui/dom';
import { humanSize } from '../ui/format';
import { fileAndFolderCounts } from '../ui/item_counts';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import type { PanelHost } from './panel_host';
import { PanelNavigation } from './panel_navigation';
import type { PanelTab, TabChange } from './panel_tab';
import * as placeText from './place_text';
import { DrawnRows } from './drawn_rows';
import { ListScroll } from './list_scroll';
import type { Row, SortKey } from './rows';
import { folderCounts, markedCounts } from './tab_counts';
import * as tabCursor from './tab_cursor';
import * as tabMarks from './tab_marks';
import { textDirection } from '../ui/languages';

const OVERSCAN = 6;
const HEAD_KEYS: readonly { key: SortKey; cls: string; label: string }[] = [
  { key: 'name', cls: 'c c-name', label: 'Name' },
  { key: 'size', cls: 'c c-size', label: 'Size' },
  { key: 'mtime', cls: 'c c-date', label: 'Modified' },
];

export type PanelSide = 'left' | 'right';

// Only what changed is written: the desktop window paints again whatever is written, the same text or style too.
function setText(el: HTMLElement, text: string): void {
  if (el.textContent !== text) el.textContent = text;
}

function setStyle(el: HTMLElement, property: 'height' | 'transform', value: string): void {
  if (el.style[property] !== value) el.style[property] = value;
}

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
  // A list that changes its size (the window, the fonts arriving after start) keeps the cursor row in view.
  private readonly scroll = new ListScroll(
    this.list,
    () => this.renderRows(),
    () => {
      if (this.navigation.tabs.length > 0) this.scrollToCursor(true);
      this.renderRows();
    },
  );
  readonly statusMain = createEl('span', { cls: 'st-main', attrs: { dir: textDirection() } });
  readonly statusQuick = createEl('span', { cls: 'st-quick', attrs: { dir: textDirection() } });
  readonly status = createEl('div', { cls: 'status' }, this.statusMain, this.statusQuick);
  private readonly heads: { key: SortKey; el: HTMLElement; label: string }[];
  private readonly drawn = new DrawnRows(this.rowsEl, {
    press: (event, index) => this.pressRow(event, index),
    open: (row) => void this.navigation.enter(row),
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
      listingJob: (archiveName, work) => host.listingJob(archiveName, work),
      showListing: () => this.render(true),
    });
    this.list.append(this.spacer);
    this.heads = HEAD_KEYS.map(({ key, cls, label }) => {
      const el = createEl('span', { cls, on: { click: () => void this.navigation.sortBy(key) } });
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

  // The current tab, as the rest of the page reads it; its changes go through `change` or the navigation.
  get tab(): PanelTab {
    return this.navigation.tab;
  }

  get loc() {
    return this.tab.loc;
  }

  // The one way to change a tab in place (marks, cursor, type-ahead text, folder sizes): the change is
  // applied, then the panel draws once if the tab is the one it shows. Moves to other places and tabs
  // go through the navigation, which draws when their listing is applied.
  change(apply: TabChange, tab: PanelTab = this.tab): void {
    const placed = apply(tab) === true;
    if (tab !== this.tab) return;
    if (placed) this.scrollToCursor();
    this.renderRows();
    this.renderStatus();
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

  pageRows(): number {
    return Math.max(1, Math.floor(this.scroll.viewHeight() / this.rowH) - 1);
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

  // After a change of the row height or the list's size: measured again and drawn whole.
  relayout(): void {
    this.measure();
    this.render();
  }

  // A new listing brings the cursor row into view; a new layout keeps the list where it was.
  private render(cursorInView = false): void {
    const tab = this.tab;
    setText(this.hdrDrive, tab.frames[0].vfs.label);
    const path = placeText.pathText(tab);
    const shown = shownText(path);
    setText(this.hdrPathText, shown);
    if (this.hdrPath.title !== shown) this.hdrPath.title = shown;
    this.el.classList.toggle('in-archive', tab.frames.length > 1);
    this.renderTabs();
    for (const head of this.heads) {
      const sorted = head.key === tab.sortKey || (head.key === 'name' && tab.sortKey === 'ext');
      head.el.classList.toggle('sorted', sorted);
      const arrow = tab.asc ? '▲' : '▼';
      if (!sorted) setText(head.el, head.label);
      else if (tab.sortKey === 'ext' && head.key === 'name') setText(head.el, `${head.label} (${translateText('ext')}) ${arrow}`);
      else setText(head.el, `${head.label} ${arrow}`);
    }
    this.measure();
    setStyle(this.spacer, 'height', `${tab.entries.length * this.rowH}px`);
    this.scroll.limit(tab.entries.length * this.rowH);
    if (cursorInView) this.scrollToCursor();
    this.renderRows();
    this.renderStatus();
  }

  private renderTabs(): void {
    const tabs = this.navigation.tabs;
    // one tab shows no tab row: one hidden and empty already stays as it is
    if (tabs.length < 2 && this.tabsEl.hidden && this.tabsEl.childElementCount === 0) return;
    this.tabsEl.replaceChildren();
    this.tabsEl.hidden = tabs.length < 2;
    if (tabs.length < 2) return;
    tabs.forEach((tab, index) => {
      const cls = index === this.navigation.ti ? 'tab on' : 'tab';
      this.tabsEl.append(createEl('span', { cls, text: placeText.tabLabel(tab), on: { click: () => this.navigation.selectTab(index) } }));
    });
  }

  private measure(): void {
    const value = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--row-h'));
    if (value > 8) this.rowH = value;
  }

  // As far as needed to show the cursor row whole: from the offset last chosen after a resize, from the
  // current one otherwise.
  private scrollToCursor(resized = false): void {
    const y = this.tab.cursor * this.rowH;
    const height = this.scroll.viewHeight();
    const from = resized ? this.scroll.chosen : this.scroll.offset;
    const to = y < from ? y : y + this.rowH > from + height ? y + this.rowH - height : from;
    if (to !== this.scroll.offset) this.scroll.scrollTo(to, !resized);
  }

  // Rows that stay in view keep their element and are only repainted: a press redraws the rows, and a
  // double-click must land on the element its first press went to.
  private renderRows(): void {
    const tab = this.tab;
    if (!tab) return;
    const top = this.scroll.offset;
    const first = Math.max(0, Math.floor(top / this.rowH) - OVERSCAN);
    const end = Math.min(tab.entries.length, Math.ceil((top + (this.scroll.viewHeight() || 600)) / this.rowH) + OVERSCAN);
    setStyle(this.rowsEl, 'transform', `translateY(${first * this.rowH}px)`);
    this.drawn.show(tab, first, end);
  }

  private pressRow(event: MouseEvent, index: number): void {
    if (event.button !== 0) return;
    this.host.activate(this);
    // a pressed row is under the pointer: the list does not scroll to it
    this.change((tab) => {
      const row = tab.entries[index];
      if (event.ctrlKey && row && !row.up) tabMarks.toggleMark(tab, row.name);
      tabCursor.placeCursor(tab, index);
    });
  }

  private renderStatus(): void {
    const tab = this.tab;
    if (!tab) return;
    const marked = tab.sel.size > 0;
    if (marked) {
      const counts = markedCounts(tab);
      setText(this.statusMain, translateText('{size} marked in {files}, {dirs}', {
        size: humanSize(counts.bytes),
        ...fileAndFolderCounts(counts.files, counts.dirs),
      }));
    } else {
      const counts = folderCounts(tab);
      setText(this.statusMain, translateText('{files} ({size}), {dirs}', {
        size: humanSize(counts.bytes),
        ...fileAndFolderCounts(counts.files, counts.dirs),
      }));
    }
    this.statusMain.classList.toggle('marked', marked);
    setText(this.statusQuick, tab.quick ? translateText('search: {q}', { q: tab.quick }) : '');
    this.statusQuick.hidden = !tab.quick;
  }
}
