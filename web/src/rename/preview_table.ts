// The preview of the multi-rename dialog: one row per planned file (the first 2000), old name and
// extension, the new name flagged when it cannot be used, size, date and the folder's location.

import { createEl } from '../ui/dom';
import { formatDate, groupDigits } from '../ui/format';
import { translateText } from '../ui/translate';
import { splitNameExt } from './mask';
import type { PlanRow, RenameEntry } from './settings';

export const PREVIEW_ROWS = 2000;

const HEADS = ['Old name', 'Ext.', 'New name', 'Size', 'Date', 'Location'];

function rowEl(entry: RenameEntry, row: PlanRow, location: string): HTMLTableRowElement {
  const [name, ext] = splitNameExt(entry.name, entry.isDir);
  const cls = row.error !== undefined ? 'err' : row.to === row.from ? 'same' : '';
  return createEl(
    'tr',
    { cls },
    createEl('td', { text: entry.isDir ? `[${name}]` : name }),
    createEl('td', { text: ext }),
    createEl('td', { cls: 'mr-new', text: row.to, attrs: row.error !== undefined ? { title: row.error } : {} }),
    createEl('td', { cls: 'num', text: entry.isDir ? '<DIR>' : groupDigits(entry.size) }),
    createEl('td', { text: formatDate(entry.mtime) }),
    createEl('td', { cls: 'muted', text: location }),
  );
}

export class PreviewTable {
  private readonly body = createEl('tbody');
  readonly el = createEl(
    'div',
    { cls: 'mr-preview' },
    createEl('table', { cls: 'mr-table' }, createEl('thead', {}, createEl('tr', {}, HEADS.map((head) => createEl('th', { text: translateText(head) })))), this.body),
  );

  show(entries: readonly RenameEntry[], rows: readonly PlanRow[], location: string): void {
    const shown = Math.min(rows.length, PREVIEW_ROWS);
    const els: HTMLTableRowElement[] = [];
    for (let i = 0; i < shown; i++) els.push(rowEl(entries[i], rows[i], location));
    this.body.replaceChildren(...els);
  }
}
