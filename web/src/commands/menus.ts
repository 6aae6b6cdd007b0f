// Rows that show the command table itself: the F9 menu, the command palette and the key map editor.

import { keymapEditor } from '../menus/keymap_editor';
import { openMenu } from '../menus/menu_bar';
import { palette as showPalette } from '../menus/palette';
import type { CommandRow } from './command';

export const palette: CommandRow = {
  id: 'palette', title: 'Command palette', menu: 'Commands', keys: ['Ctrl+Shift+P', 'Alt+P'],
  run: (ctx) => showPalette(ctx),
};

export const menu: CommandRow = {
  id: 'menu', title: 'Open menu', menu: '', keys: ['F9'],
  run: (ctx) => openMenu(ctx, 0),
};

export const editKeymap: CommandRow = {
  id: 'keymap.edit', title: 'Edit keyboard shortcuts', menu: 'Config', keys: [],
  run: (ctx) => keymapEditor(ctx),
};
