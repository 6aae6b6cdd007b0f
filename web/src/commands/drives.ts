// Rows that open the drive picker for one panel.

import type { AppContext } from './context';
import type { PanelView } from '../panels/panel_view';
import type { CommandRow } from './command';

function pickFor(ctx: AppContext, panel: PanelView): Promise<void> {
  return ctx.drivePicker.pick(panel, () => ctx.activate(panel));
}

export const leftDrive: CommandRow = {
  id: 'drive.left', title: 'Drives for left panel', menu: 'Commands', keys: ['Alt+F1'],
  run: (ctx) => pickFor(ctx, ctx.left),
};

export const rightDrive: CommandRow = {
  id: 'drive.right', title: 'Drives for right panel', menu: 'Commands', keys: ['Alt+F2'],
  run: (ctx) => pickFor(ctx, ctx.right),
};
