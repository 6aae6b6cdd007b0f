// The list of archive kinds that open as folders and what can be done with each.

import { messageBox } from '../ui/boxes';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

// Extensions stand as they are; names and descriptions are translated.
const FORMATS: readonly { exts: string; name: string; what: string }[] = [
  { exts: '.dvx', name: 'Dorvex archive', what: 'browse, view, extract, create (with encryption); desktop app' },
  { exts: '.zip', name: 'Zip archive', what: 'browse, view, extract, create, edit inside' },
  { exts: '.jar .cbz .epub .apk .xpi .war', name: 'Zip-based formats', what: 'browse, view, extract, edit inside' },
];

export async function formatsInfo(): Promise<void> {
  const rows = FORMATS.map(({ exts, name, what }) =>
    createEl(
      'tr',
      {},
      createEl('td', { cls: 'fmt-exts', text: exts }),
      createEl('td', {}, createEl('b', { text: translateText(name) }), createEl('div', { cls: 'muted', text: translateText(what) })),
    ),
  );
  const body = createEl(
    'div',
    { cls: 'formats' },
    createEl('p', { text: translateText('Enter opens an archive like a folder. F5 copies out of it, Alt+F9 unpacks, Alt+F5 packs.') }),
    createEl('table', {}, createEl('tbody', {}, rows)),
  );
  await messageBox(translateText('Supported archive formats'), body);
}
