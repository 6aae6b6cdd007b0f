// Rows that move the active panel from place to place: history, parent, root, and entering a row.

import type { CommandRow } from './command';

export const back: CommandRow = {
  id: 'nav.back', title: 'Back', menu: 'Commands', keys: ['Alt+Left'],
  run: (ctx) => ctx.active.histMove(-1),
};

export const forward: CommandRow = {
  id: 'nav.forward', title: 'Forward', menu: 'Commands', keys: ['Alt+Right'],
  run: (ctx) => ctx.active.histMove(1),
};

// In type-ahead mode Backspace takes back a typed character instead.
export const parentFolder: CommandRow = {
  id: 'nav.up', title: 'Parent folder', menu: 'Commands', keys: ['Backspace'],
  run: async (ctx) => {
    if (ctx.typeAhead.quickMode) ctx.active.quickBack();
    else await ctx.active.up();
  },
};

export const rootFolder: CommandRow = {
  id: 'nav.root', title: 'Root folder', menu: 'Commands', keys: ['Ctrl+\\', 'Ctrl+Backspace'],
  run: (ctx) => ctx.active.root(),
};

// Enter ends type-ahead and enters the row under the cursor, ".." included.
export const openRow: CommandRow = {
  id: 'nav.open', title: 'Open / enter', menu: '', keys: ['Enter'],
  run: async (ctx) => {
    ctx.typeAhead.endQuick(ctx.active);
    const row = ctx.active.rowAtCursor();
    if (row) await ctx.active.enter(row);
  },
};
