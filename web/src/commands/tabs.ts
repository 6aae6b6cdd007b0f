// Rows for the tabs of the active panel.

import type { CommandRow } from './command';

export const newTab: CommandRow = {
  id: 'tab.new', title: 'New tab (duplicate)', menu: 'Show', keys: ['Ctrl+Up'],
  run: (ctx) => ctx.active.navigation.newTab(),
};

export const closeTab: CommandRow = {
  id: 'tab.close', title: 'Close tab', menu: 'Show', keys: ['Ctrl+Down'],
  run: (ctx) => ctx.active.navigation.closeTab(),
};

export const nextTab: CommandRow = {
  id: 'tab.next', title: 'Next tab', menu: 'Show', keys: ['Alt+PageDown'],
  run: (ctx) => ctx.active.navigation.switchTab(1),
};

export const previousTab: CommandRow = {
  id: 'tab.prev', title: 'Previous tab', menu: 'Show', keys: ['Alt+PageUp'],
  run: (ctx) => ctx.active.navigation.switchTab(-1),
};
