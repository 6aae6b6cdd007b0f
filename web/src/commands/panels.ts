// Rows for the two panels as a pair: refreshing both, which one is active, swapping and mirroring them.

import { swapTabs } from '../panels/panel_navigation';
import { cloneFrames } from '../panels/panel_tab';
import type { CommandRow } from './command';

export const refresh: CommandRow = {
  id: 'refresh', title: 'Refresh', menu: 'Commands', keys: ['F2', 'Ctrl+R'],
  run: (ctx) => ctx.refreshBoth(),
};

export const switchPanel: CommandRow = {
  id: 'panel.switch', title: 'Switch panel', menu: 'Commands', keys: ['Tab', 'Shift+Tab'],
  run: (ctx) => ctx.activate(ctx.other()),
};

export const focusLeft: CommandRow = {
  id: 'panel.left', title: 'Focus left panel', menu: '', keys: ['Left'],
  run: (ctx) => ctx.activate(ctx.left),
};

export const focusRight: CommandRow = {
  id: 'panel.right', title: 'Focus right panel', menu: '', keys: ['Right'],
  run: (ctx) => ctx.activate(ctx.right),
};

export const swapPanels: CommandRow = {
  id: 'panel.swap', title: 'Swap panels', menu: 'Commands', keys: ['Ctrl+U'],
  run: async (ctx) => {
    swapTabs(ctx.left.navigation, ctx.right.navigation);
    await ctx.refreshBoth();
    ctx.panelPlaces.persistPanels();
    ctx.cmdline.update();
  },
};

// The other panel goes to the active tab's place, or into the folder under the cursor.
export const mirrorPanel: CommandRow = {
  id: 'panel.mirror', title: 'Show this folder in the other panel', menu: 'Commands', keys: ['Ctrl+Right', 'Ctrl+Left'],
  run: async (ctx) => {
    const frames = cloneFrames(ctx.active.tab.frames);
    const row = ctx.active.current();
    if (row?.isDir) frames[frames.length - 1].path.push(row.name);
    await ctx.other().navigation.goFrames(frames);
  },
};
