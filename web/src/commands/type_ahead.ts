// Rows of the type-ahead search, and Esc, which ends it before it clears marks.

import { selectNone } from '../panels/tab_marks';
import type { CommandRow } from './command';

// The command line first, then type-ahead, then the marks.
export const escape: CommandRow = {
  id: 'esc', title: 'Cancel search / clear marks', menu: '', keys: ['Esc'],
  run: (ctx) => {
    if (!ctx.cmdline.empty) ctx.cmdline.set('');
    else if (ctx.typeAhead.quickMode || ctx.active.tab.quick) {
      ctx.typeAhead.endQuick(ctx.active);
      ctx.cmdline.update();
    } else ctx.active.change(selectNone);
  },
};

// The command line starts empty in either mode.
export const toggleQuick: CommandRow = {
  id: 'quick.toggle', title: 'Type-ahead search by name', menu: 'Commands', keys: ['Ctrl+S'],
  run: (ctx) => {
    ctx.typeAhead.toggle(ctx.active);
    ctx.cmdline.set('');
  },
};
