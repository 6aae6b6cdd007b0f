// Rename (Shift+F6) of the entry under the cursor: a case-only change is one direct rename where the
// file system can do it; anything else is a move within the folder, run modally.

import { focusName } from '../panels/tab_cursor';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import type { WorkContext } from './work_context';
import { copyItems } from './copy_items';
import { validName } from '../fs/valid_name';
import { fixedLoc } from './place';

export async function renameCurrent(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const row = panel.current();
  if (!row) return;
  const oldName = row.name;
  const tab = panel.tab;
  const loc = fixedLoc(panel);
  const typed = await promptBox(translateText('Rename'), translateText('Rename "{name}" to:', { name: oldName }), oldName, {
    ok: translateText('Rename'),
    select: 'base',
  });
  const newName = typed?.trim() ?? '';
  if (newName === '' || newName === oldName) return;
  const problem = validName(newName, loc.vfs);
  if (problem) {
    ctx.toast(problem, 'error');
    return;
  }
  const taken = () => {
    ctx.toast(translateText('"{name}" already exists.', { name: newName }), 'error');
  };
  if (newName.toLowerCase() === oldName.toLowerCase() && loc.vfs.rename) {
    // On a file system that tells case apart, the new spelling may already be another entry.
    if ((await loc.vfs.list(loc.path)).some((entry) => entry.name === newName)) return taken();
    if (await loc.vfs.rename([...loc.path, oldName], [...loc.path, newName], { listed: { from: loc.listed, to: loc.listed } })) {
      await ctx.refreshBoth();
      panel.change((shown) => focusName(shown, newName), tab);
      return;
    }
  }
  if ((await loc.vfs.stat([...loc.path, newName])) !== null) return taken();
  const result = await ctx.ops.runOp('Renaming', (job) => copyItems(loc, [oldName], loc, job, { move: true, rename: newName }));
  await ctx.refreshBoth();
  panel.change((shown) => focusName(shown, newName), tab);
  if (result.errors.length > 0) ctx.ops.report('Rename', result);
}
