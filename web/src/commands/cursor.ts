// Rows that move the active panel's cursor.

import { moveCursor, placeCursor } from '../panels/tab_cursor';
import type { CommandRow } from './command';

export const up: CommandRow = {
  id: 'cursor.up', title: 'Cursor up', menu: '', keys: ['Up'],
  run: (ctx) => ctx.active.change((tab) => moveCursor(tab, -1)),
};

export const down: CommandRow = {
  id: 'cursor.down', title: 'Cursor down', menu: '', keys: ['Down'],
  run: (ctx) => ctx.active.change((tab) => moveCursor(tab, 1)),
};

export const pageUp: CommandRow = {
  id: 'cursor.pageUp', title: 'Page up', menu: '', keys: ['PageUp'],
  run: (ctx) => ctx.active.change((tab) => moveCursor(tab, -ctx.active.pageRows())),
};

export const pageDown: CommandRow = {
  id: 'cursor.pageDown', title: 'Page down', menu: '', keys: ['PageDown'],
  run: (ctx) => ctx.active.change((tab) => moveCursor(tab, ctx.active.pageRows())),
};

export const home: CommandRow = {
  id: 'cursor.home', title: 'First entry', menu: '', keys: ['Home'],
  run: (ctx) => ctx.active.change((tab) => placeCursor(tab, 0)),
};

export const end: CommandRow = {
  id: 'cursor.end', title: 'Last entry', menu: '', keys: ['End'],
  run: (ctx) => ctx.active.change((tab) => placeCursor(tab, tab.entries.length - 1)),
};
