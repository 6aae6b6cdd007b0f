// Asks what to do when a target name is taken. Esc answers null, which every caller treats as cancel.

import { buttonBox } from './boxes';
import { createEl } from './dom';
import type { DialogButton } from './dialog';
import { figuresInOrder, formatDate } from './format';
import { byteCount } from './item_counts';
import { translateText } from './translate';

export type ConflictChoice =
  | 'overwrite'
  | 'skip'
  | 'overwriteAll'
  | 'skipAll'
  | 'older'
  | 'rename'
  | 'renameAll'
  | 'cancel';

export interface ConflictEntry {
  size: number;
  mtime: number;
}

const CHOICES: readonly { value: ConflictChoice; label: string; key?: string; primary?: boolean }[] = [
  { value: 'overwrite', label: 'Overwrite', key: 'O', primary: true },
  { value: 'skip', label: 'Skip', key: 'S' },
  { value: 'overwriteAll', label: 'All', key: 'A' },
  { value: 'skipAll', label: 'sKip all', key: 'K' },
  { value: 'older', label: 'Older only', key: 'R' },
  { value: 'rename', label: 'Keep both', key: 'B' },
  { value: 'renameAll', label: 'Keep both for all', key: 'F' },
  { value: 'cancel', label: 'Cancel' },
];

function compareRow(title: string, entry: ConflictEntry): HTMLElement {
  return createEl(
    'tr',
    {},
    createEl('th', { text: translateText(title), attrs: { scope: 'row' } }),
    createEl('td', { text: byteCount(entry.size) }),
    createEl('td', { text: figuresInOrder(formatDate(entry.mtime)) }),
  );
}

function newerText(source: ConflictEntry, existing: ConflictEntry): string {
  if (source.mtime > existing.mtime) return translateText('source is newer');
  if (source.mtime < existing.mtime) return translateText('source is older');
  return translateText('same date');
}

export function fileExistsDialog(name: string, source: ConflictEntry, existing: ConflictEntry): Promise<ConflictChoice | null> {
  const body = createEl(
    'div',
    { cls: 'msg' },
    createEl('p', { text: translateText('"{name}" already exists.', { name }) }),
    createEl('table', { cls: 'cmp' }, createEl('tbody', {}, compareRow('New', source), compareRow('Existing', existing))),
    createEl('p', {
      cls: 'muted',
      text: translateText(
        'Keys: Enter/O overwrite, S skip, A overwrite all, K skip all, R overwrite older only ({newer}), B keep both (the new copy gets a number), F keep both for all, Esc cancel.',
        { newer: newerText(source, existing) },
      ),
    }),
  );
  const buttons: DialogButton<ConflictChoice>[] = CHOICES.map((c) => ({ ...c, label: translateText(c.label) }));
  return buttonBox(translateText('File exists'), body, buttons);
}
