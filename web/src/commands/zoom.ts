// Rows of the page zoom; the top bar's zoom box runs them too.

import type { CommandRow } from './command';

export const zoomIn: CommandRow = {
  id: 'zoom.in', title: 'Zoom in', menu: 'Show', keys: ['Ctrl+=', 'Ctrl++', 'Ctrl+Shift++', 'Ctrl+Shift+='],
  run: (ctx) => ctx.zoom.zoomIn(),
};

export const zoomOut: CommandRow = {
  id: 'zoom.out', title: 'Zoom out', menu: 'Show', keys: ['Ctrl+-', 'Ctrl+Shift+_'],
  run: (ctx) => ctx.zoom.zoomOut(),
};

export const zoomReset: CommandRow = {
  id: 'zoom.reset', title: 'Reset zoom (100%)', menu: 'Show', keys: ['Ctrl+0'],
  run: (ctx) => ctx.zoom.zoomReset(),
};
