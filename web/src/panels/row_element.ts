// One drawn row of a panel: icon and name, size, date, with the classes of cursor, mark, folder and
// odd index.

import { createEl } from '../ui/dom';
import { extOf, formatDate, humanSize } from '../ui/format';
import { translateText } from '../ui/translate';
import { fileIcon } from './icons';
import type { PanelTab } from './panel_tab';
import type { Row } from './rows';

export interface RowEvents {
  press(event: MouseEvent, index: number): void;
  open(row: Row): void;
}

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

function sizeText(tab: PanelTab, row: Row): string {
  if (row.up) return '';
  if (!row.isDir) return humanSize(row.size);
  const computed = tab.dirSizes.get(row.name);
  return computed === undefined ? '‹' + translateText('dir') + '›' : humanSize(computed);
}

export function rowElement(tab: PanelTab, index: number, events: RowEvents): HTMLElement {
  const row = tab.entries[index];
  const classes = ['row'];
  if (index === tab.cursor) classes.push('cur');
  if (tab.sel.has(row.name) && !row.up) classes.push('sel');
  if (row.isDir) classes.push('dir');
  if (index % 2 === 1) classes.push('alt');
  const dim = row.isDir && !row.up && !tab.dirSizes.has(row.name);
  return createEl(
    'div',
    {
      cls: classes.join(' '),
      on: {
        mousedown: (event) => events.press(event, index),
        dblclick: () => events.open(row),
      },
    },
    createEl('span', { cls: 'c c-name' }, iconElement(row), createEl('span', { cls: 'nm', text: row.name })),
    createEl('span', { cls: dim ? 'c c-size dim' : 'c c-size', text: sizeText(tab, row) }),
    createEl('span', { cls: 'c c-date', text: formatDate(row.mtime) }),
  );
}
