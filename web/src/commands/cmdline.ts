// Rows of the command line: its history, the name under the cursor, and the clipboard's text.

import { pasteClipboard } from '../cmdline/paste';
import { nameForShell } from '../cmdline/tokens';
import { pickList } from '../ui/picker';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

export const commandHistory: CommandRow = {
  id: 'cmd.history', title: 'Command line history', menu: 'Commands', keys: ['Ctrl+E'],
  run: async (ctx) => {
    const history = ctx.cmdline.history;
    if (history.length === 0) {
      ctx.toast(translateText('No commands yet.'));
      return;
    }
    const items = [...history].reverse().map((line) => ({ label: line, value: line }));
    const chosen = await pickList(translateText('Command history'), items, { placeholder: translateText('Filter...') });
    if (chosen !== null) ctx.cmdline.set(chosen);
  },
};

// Quoted for /bin/sh when needed, so the name stays one word and nothing in it runs, and never read as
// an option.
export const insertName: CommandRow = {
  id: 'cmd.insertName', title: 'Insert file name into command line', menu: 'Commands', keys: ['Ctrl+Enter'],
  run: (ctx) => {
    const row = ctx.active.current();
    if (row) ctx.cmdline.append(nameForShell(row.name) + ' ');
  },
};

export const pasteText: CommandRow = {
  id: 'cmd.paste', title: 'Paste text into command line', menu: 'Commands', keys: ['Shift+Insert'],
  run: (ctx) => pasteClipboard(ctx),
};
