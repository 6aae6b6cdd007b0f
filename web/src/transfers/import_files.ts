// Imports from outside the page as one background job titled "Importing": the target is the panel's
// folder when the import starts, wherever the panel goes afterwards.

import type { WorkContext } from '../ops/work_context';
import { fixedLoc } from '../ops/place';
import type { PanelView } from '../panels/panel_view';
import { importItems, type ImportItem } from './import_items';

export async function importFiles(ctx: WorkContext, panel: PanelView, items: readonly ImportItem[]): Promise<void> {
  if (items.length === 0) return;
  const to = fixedLoc(panel);
  const result = await ctx.ops.runOp('Importing', (job) => importItems(to, items, job), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Imported', result);
}
