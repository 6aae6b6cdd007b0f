// Rows that move the active panel from place to place: a typed path, the hotlist, the folder
// history, back and forward, parent, root, and entering a row.

import { submitCmd } from '../cmdline/run_line';
import { goTo } from '../pickers/go_to';
import { historyPicker } from '../pickers/history_picker';
import { hotlistPicker } from '../pickers/hotlist_picker';
import { quickBack } from '../panels/tab_cursor';
import type { CommandRow } from './command';

export const goToPath: CommandRow = {
  id: 'nav.goto', title: 'Go to path', menu: 'Commands', keys: ['Ctrl+G'],
  run: (ctx) => goTo(ctx),
};

export const hotlist: CommandRow = {
  id: 'nav.hotlist', title: 'Directory hotlist', menu: 'Commands', keys: ['Ctrl+D'],
  run: (ctx) => hotlistPicker(ctx),
};

export const folderHistory: CommandRow = {
  id: 'nav.history', title: 'Folder history', menu: 'Commands', keys: ['Alt+Down'],
  run: (ctx) => historyPicker(ctx),
};

export const back: CommandRow = {
  id: 'nav.back', title: 'Back', menu: 'Commands', keys: ['Alt+Left'],
  run: (ctx) => ctx.active.navigation.histMove(-1),
};

export const forward: CommandRow = {
  id: 'nav.forward', title: 'Forward', menu: 'Commands', keys: ['Alt+Right'],
  run: (ctx) => ctx.active.navigation.histMove(1),
};

// In type-ahead mode, or while the command line holds text, Backspace takes back a typed character.
export const parentFolder: CommandRow = {
  id: 'nav.up', title: 'Parent folder', menu: 'Commands', keys: ['Backspace'],
  run: async (ctx) => {
    if (ctx.typeAhead.quickMode) ctx.active.change(quickBack);
    else if (!ctx.cmdline.empty) ctx.cmdline.backspace();
    else await ctx.active.navigation.up();
  },
};

export const rootFolder: CommandRow = {
  id: 'nav.root', title: 'Root folder', menu: 'Commands', keys: ['Ctrl+\\', 'Ctrl+Backspace'],
  run: (ctx) => ctx.active.navigation.root(),
};

// Enter runs the command line when it holds more than blanks; else it ends type-ahead and enters
// the row under the cursor, ".." included.
export const openRow: CommandRow = {
  id: 'nav.open', title: 'Open / enter', menu: '', keys: ['Enter'],
  run: async (ctx) => {
    if (ctx.cmdline.text.trim() !== '') return submitCmd(ctx);
    ctx.typeAhead.endQuick(ctx.active);
    ctx.cmdline.update();
    const row = ctx.active.rowAtCursor();
    if (row) await ctx.active.navigation.enter(row);
  },
};
