// The row elements of one panel's list: only the rows in view (plus overscan) exist. As the window of
// rows moves, rows that leave it are removed and new ones added at its ends; the rows that stay keep
// their element and are repainted in place. A new listing starts the elements afresh.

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
    if (this.entries !== tab.entries || end <= this.first || first >= last) {
      this.entries = tab.entries;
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
}
