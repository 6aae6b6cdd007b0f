// The row elements of one panel's list: only the rows in view (plus overscan) exist. As the window of
// rows moves, rows that leave it are removed and new ones added at its ends; the rows that stay keep
// their element and are repainted in place. A new listing keeps the element of each row in view that it
// holds as it was, at the same place: the page changes, and the window paints, only where the listing did.

import type { PanelTab } from './panel_tab';
import { paintRow, rowElement, type RowEvents } from './row_element';
import type { Row } from './rows';

export class DrawnRows {
  private entries: readonly Row[] | null = null;
  private first = 0;
  private els: HTMLElement[] = [];

  constructor(
    private readonly container: HTMLElement,
    private readonly events: RowEvents,
  ) {}

  // Shows rows first to end - 1 of the tab.
  show(tab: PanelTab, first: number, end: number): void {
    const last = this.first + this.els.length;
    if (this.entries !== tab.entries) {
      this.relisted(tab, first, end);
      return;
    }
    if (end <= this.first || first >= last) {
      this.first = first;
      this.els = [];
      for (let index = first; index < end; index++) this.els.push(rowElement(tab, index, this.events));
      this.container.replaceChildren(...this.els);
      return;
    }
    while (this.first < first) {
      this.els.shift()!.remove();
      this.first++;
    }
    while (this.first + this.els.length > end) this.els.pop()!.remove();
    this.els.forEach((el, i) => paintRow(el, tab, this.first + i));
    const before: HTMLElement[] = [];
    for (let index = first; index < this.first; index++) before.push(rowElement(tab, index, this.events));
    const after: HTMLElement[] = [];
    for (let index = this.first + this.els.length; index < end; index++) after.push(rowElement(tab, index, this.events));
    this.container.prepend(...before);
    this.container.append(...after);
    this.els = [...before, ...this.els, ...after];
    this.first = first;
  }

  // An element is kept only for the same row at the same place, both of which its events name.
  private relisted(tab: PanelTab, first: number, end: number): void {
    const old = this.entries;
    const drawn = (index: number) => (old && index >= this.first && index < this.first + this.els.length ? this.els[index - this.first] : undefined);
    const els: HTMLElement[] = [];
    for (let index = first; index < end; index++) {
      const el = drawn(index);
      const same = el !== undefined && sameRow(old![index]!, tab.entries[index]!);
      if (same) paintRow(el, tab, index);
      els.push(same ? el : rowElement(tab, index, this.events));
    }
    this.entries = tab.entries;
    this.first = first;
    const placed = this.els.length === els.length && els.every((el, i) => el === this.els[i]);
    this.els = els;
    if (!placed) this.container.replaceChildren(...els);
  }
}

function sameRow(a: Row, b: Row): boolean {
  const keys = Object.keys(a) as (keyof Row)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}
