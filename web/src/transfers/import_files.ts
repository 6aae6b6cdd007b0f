// Imports from outside the page as one background job titled "Importing": the target is the panel's
// folder when the user chose to import (taken by the caller), wherever the panel goes afterwards.

import type { WorkContext } from '../ops/work_context';
import type { FolderLoc } from '../fs/vfs';
import { importItems, type ImportItem } from './import_items';

export async function importFiles(ctx: WorkContext, to: FolderLoc, items: readonly ImportItem[]): Promise<void> {
  if (items.length === 0) return;
  const result = await ctx.ops.runOp('Importing', (job) => importItems(to, items, job), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Imported', result);
}
