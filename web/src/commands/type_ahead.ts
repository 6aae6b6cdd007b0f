// Rows of the type-ahead search, and Esc, which ends it before it clears marks.

import type { CommandRow } from './command';

// Type-ahead first, then the marks.
export const escape: CommandRow = {
  id: 'esc', title: 'Cancel search / clear marks', menu: '', keys: ['Esc'],
  run: (ctx) => {
    if (ctx.typeAhead.quickMode || ctx.active.tab.quick) ctx.typeAhead.endQuick(ctx.active);
    else ctx.active.selectNone();
  },
};

export const toggleQuick: CommandRow = {
  id: 'quick.toggle', title: 'Type-ahead search by name', menu: 'Commands', keys: ['Ctrl+S'],
  run: (ctx) => ctx.typeAhead.toggle(ctx.active),
};
