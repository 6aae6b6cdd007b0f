// The F1 help, built when it is opened from the live command table and key map, so it shows the
// user's own shortcuts; and the welcome text, the plain readme a fresh browser sandbox receives.

import type { KeyBindings } from '../menus/key_bindings';
import { menuNames } from '../menus/menu_names';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

// The keys of rows that are in no menu, as the key map in use binds them (or a fixed key text); the
// descriptions are translated.
const NAVIGATION: readonly [keys: readonly string[] | string, description: string][] = [
  [['cursor.up', 'cursor.down', 'cursor.pageUp', 'cursor.pageDown', 'cursor.home', 'cursor.end'], 'Move the cursor'],
  [['cursor.selUp', 'cursor.selDown'], 'Mark while moving'],
  [['nav.open'], 'Open folder, enter zip archive, open a file with its program (F3 views it)'],
  [['panel.switch', 'panel.left', 'panel.right'], 'Switch panel'],
  ['Letters', 'Command line: Enter runs, Esc clears (cd, D:, md, copy, del, ren, help...)'],
  [['quick.toggle'], 'Type-ahead search by name (Esc leaves)'],
  [['esc'], 'Cancel search, or clear marks'],
];

const WELCOME_LINES = [
  'Welcome to Quorvastile',
  '=======================',
  '',
  'This is your private sandbox: a folder that lives inside your browser.',
  'Everything can be done from the keyboard.',
  '',
  '  Tab / Left / Right   switch panel',
  '  Up / Down / PgUp ... move',
  '  Enter                open folder or zip archive (view a file)',
  '  Backspace            parent folder',
  '  F3 view   F4 edit   F5 copy   F6 move   F7 new folder   F8 delete',
  '  Alt+F5 pack to zip      Alt+F9 unpack zip',
  '  Insert / Space       mark files        Num+ / Num-  mark by pattern',
  '  Alt+F1 / Alt+F2      change drive (open a real folder on your computer)',
  '  F9                   menu          F10  skins',
  '  F1                   full list of shortcuts',
  '',
  'Type to use the command line: D:  cd D:Projects  md name  copy a b  (type help).',
  'Ctrl+S switches to type-ahead search by name.',
];

function keysTable(rows: readonly (readonly [keys: string, text: string])[]): HTMLTableElement {
  return createEl(
    'table',
    { cls: 'keys' },
    createEl('tbody', {}, rows.map(([keys, text]) => createEl('tr', {}, createEl('td', { cls: 'k', text: keys }), createEl('td', { text })))),
  );
}

function render(bindings: KeyBindings): HTMLElement {
  const help = createEl('div', { cls: 'help' });
  help.append(
    createEl('p', {
      cls: 'muted',
      text: translateText('Everything works without a mouse. Typed letters go to the command line (Enter runs it, Esc clears it); Ctrl+S jumps to a file by name. Shortcuts can be changed in Config > Edit keyboard shortcuts.'),
    }),
  );
  for (const menu of menuNames) {
    const rows = bindings.commands.filter((c) => c.menu === menu);
    if (rows.length === 0) continue;
    help.append(
      createEl('h3', { text: translateText(menu) }),
      keysTable(rows.map((c) => [bindings.keysFor(c.id).join('  /  ') || '-', c.title])),
    );
  }
  const keysOf = (ids: readonly string[]) => ids.flatMap((id) => bindings.keysFor(id)).join(' / ') || '-';
  help.append(
    createEl('h3', { text: translateText('Navigation') }),
    keysTable(NAVIGATION.map(([keys, description]) => [typeof keys === 'string' ? keys : keysOf(keys), translateText(description)])),
  );
  return help;
}

export const helpView = {
  welcomeText: WELCOME_LINES.join('\n') + '\n',
  render,
};
