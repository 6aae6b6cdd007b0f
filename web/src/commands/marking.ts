// Rows that mark and unmark entries of the active panel.

import type { AppContext } from './context';
import { calcSizes } from '../ops/folder_sizes';
import type { PanelView } from '../panels/panel_view';
import { currentRow, moveCursor } from '../panels/tab_cursor';
import * as tabMarks from '../panels/tab_marks';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

// Flips the mark of the entry under the cursor (never "..") and moves one row.
function markAndMove(panel: PanelView, delta: number): void {
  panel.change((tab) => {
    const row = currentRow(tab);
    if (row) tabMarks.toggleMark(tab, row.name);
    return moveCursor(tab, delta);
  });
}

export const toggleAndDown: CommandRow = {
  id: 'select.toggle', title: 'Toggle mark and move down', menu: 'Mark', keys: ['Insert'],
  run: (ctx) => markAndMove(ctx.active, 1),
};

// A blank for the type-ahead when it is on, or for the command line while it holds text; else a
// mark, and a newly marked folder gets its size.
export const markSpace: CommandRow = {
  id: 'select.space', title: 'Mark (folders: also compute size)', menu: 'Mark', keys: ['Space'],
  run: (ctx) => {
    if (ctx.typeAhead.type(ctx.active, ' ')) return;
    if (!ctx.cmdline.empty) {
      ctx.cmdline.append(' ');
      return;
    }
    const panel = ctx.active;
    const row = panel.current();
    if (row?.isDir && !panel.tab.sel.has(row.name)) void calcSizes(panel, [row.name], (text, kind) => ctx.toast(text, kind));
    markAndMove(panel, 1);
  },
};

async function markGroup(ctx: AppContext, add: boolean): Promise<void> {
  const [title, label, ok] = add
    ? ['Select group', 'Pattern (e.g. *.jpg; img??.png):', 'Select']
    : ['Unselect group', 'Pattern:', 'Unselect'];
  const pattern = await promptBox(translateText(title), translateText(label), '*', { ok: translateText(ok) });
  if (pattern) ctx.active.change((tab) => tabMarks.selectPattern(tab, pattern, add));
}

export const selectGroup: CommandRow = {
  id: 'select.group', title: 'Select group (wildcards)', menu: 'Mark', keys: ['Num+'],
  run: (ctx) => markGroup(ctx, true),
};

export const unselectGroup: CommandRow = {
  id: 'select.ungroup', title: 'Unselect group', menu: 'Mark', keys: ['Num-'],
  run: (ctx) => markGroup(ctx, false),
};

export const invert: CommandRow = {
  id: 'select.invert', title: 'Invert selection', menu: 'Mark', keys: ['Num*'],
  run: (ctx) => ctx.active.change(tabMarks.invert),
};

export const selectAll: CommandRow = {
  id: 'select.all', title: 'Select all', menu: 'Mark', keys: ['Ctrl+A', 'Ctrl+Num+'],
  run: (ctx) => ctx.active.change((tab) => tabMarks.selectAll(tab, false)),
};

export const selectFiles: CommandRow = {
  id: 'select.files', title: 'Select all files only', menu: 'Mark', keys: ['Ctrl+Shift+A'],
  run: (ctx) => ctx.active.change((tab) => tabMarks.selectAll(tab, true)),
};

export const selectNone: CommandRow = {
  id: 'select.none', title: 'Unselect all', menu: 'Mark', keys: ['Ctrl+Num-', 'Ctrl+Shift+Z'],
  run: (ctx) => ctx.active.change(tabMarks.selectNone),
};

export const selectSameExt: CommandRow = {
  id: 'select.ext', title: 'Select files with same extension', menu: 'Mark', keys: ['Alt+Num+'],
  run: (ctx) => ctx.active.change((tab) => tabMarks.selectSameExt(tab, true)),
};

export const markUp: CommandRow = {
  id: 'cursor.selUp', title: 'Mark and move up', menu: '', keys: ['Shift+Up'],
  run: (ctx) => markAndMove(ctx.active, -1),
};

export const markDown: CommandRow = {
  id: 'cursor.selDown', title: 'Mark and move down', menu: '', keys: ['Shift+Down'],
  run: (ctx) => markAndMove(ctx.active, 1),
};
