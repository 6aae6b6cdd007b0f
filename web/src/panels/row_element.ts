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
  const link = row.link === true;
  const icon = fileIcon(row.isDir, extOf(row.name), row.up === true, link);
  const key = link ? icon.cls + ' lnk' : icon.cls;
  let template = iconTemplates.get(key);
  if (!template) {
    template = createEl('span', { cls: 'ico ' + key, html: icon.html });
    iconTemplates.set(key, template);
  }
  return template.cloneNode(true);
}

function sizeText(tab: PanelTab, row: Row): string {
  if (row.up) return '';
  if (!row.isDir) return humanSize(row.size);
  const computed = tab.dirSizes.get(row.name);
  return computed === undefined ? '‹' + translateText('dir') + '›' : humanSize(computed);
}

function rowClasses(tab: PanelTab, index: number): string {
  const row = tab.entries[index];
  let cls = 'row';
  if (index === tab.cursor) cls += ' cur';
  if (!row.up && tab.sel.has(row.name)) cls += ' sel';
  if (row.isDir) cls += ' dir';
  if (index % 2 === 1) cls += ' alt';
  return cls;
}

// What can change while a row stays drawn: cursor, mark, and a folder's computed size.
export function paintRow(el: HTMLElement, tab: PanelTab, index: number): void {
  const cls = rowClasses(tab, index);
  if (el.className !== cls) el.className = cls;
  const row = tab.entries[index];
  if (!row.isDir || row.up) return;
  const sizeCell = el.children[1] as HTMLElement;
  const text = sizeText(tab, row);
  if (sizeCell.textContent !== text) sizeCell.textContent = text;
  sizeCell.classList.toggle('dim', !tab.dirSizes.has(row.name));
}

export function rowElement(tab: PanelTab, index: number, events: RowEvents): HTMLElement {
  const row = tab.entries[index];
  const el = createEl(
    'div',
    {
      on: {
        mousedown: (event) => events.press(event, index),
        dblclick: () => events.open(row),
      },
    },
    createEl('span', { cls: 'c c-name' }, iconElement(row), createEl('span', { cls: 'nm', text: row.name })),
    createEl('span', { cls: 'c c-size', text: sizeText(tab, row) }),
    createEl('span', { cls: 'c c-date', text: formatDate(row.mtime) }),
  );
  paintRow(el, tab, index);
  return el;
}
