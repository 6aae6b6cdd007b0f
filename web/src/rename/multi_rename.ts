// Ctrl+M: the multi-rename tool over the active panel's folder. Its renames run modally, as "Renaming";
// when the tool closes, the panel's marks are cleared and both panels listed again.

import type { WorkContext } from '../ops/work_context';
import { fixedLoc } from '../ops/place';
import { nameOrder } from '../panels/name_order';
import { selectNone } from '../panels/tab_marks';
import { openMultiRename, type RenameContext } from './multi_rename_dialog';
import { renameInFolder } from './run_renames';
import type { RenameMemory } from './rename_memory';
import type { RenameEntry } from './settings';

export interface MultiRenameContext extends WorkContext {
  // the tool's last settings, presets and undo record
  readonly renames: RenameMemory;
}

export async function multiRename(ctx: MultiRenameContext): Promise<void> {
  const panel = ctx.active;
  const loc = fixedLoc(panel);
  // A desktop folder lists in the file system's own order (hash order on most Linux file systems);
  // the counter numbers the files in the order of their names.
  const listing = async (): Promise<RenameEntry[]> =>
    (await loc.vfs.list(loc.path))
      .map(({ name, isDir, size, mtime }) => ({ name, isDir, size, mtime }))
      .sort((a, b) => nameOrder().compare(a.name, b.name));
  const tool: RenameContext = {
    entries: await listing(),
    rules: loc.vfs.windowsNames ? 'zip' : 'linux',
    initial: panel.targets(),
    folder: loc.path.at(-1) ?? '',
    location: panel.describeLoc(),
    reload: listing,
    rename: (pairs) => ctx.ops.runOp('Renaming', (job) => renameInFolder(loc, pairs, job)),
    cancel: () => ctx.ops.cancelOp(),
  };
  await openMultiRename(tool, ctx.renames);
  panel.change(selectNone);
  await ctx.refreshBoth();
}
