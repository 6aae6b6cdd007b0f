// New folder (F7): one input, split at "/" into a chain of folders made in one call, in the folder the panel
// listed when the key came, and only while it stands at its path (walkRoot).

import { focusName } from '../panels/tab_cursor';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import type { WorkContext } from './work_context';
import { validName } from '../fs/valid_name';
import { fixedLoc } from './place';
import { walkRoot } from './walk';

export async function makeFolder(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const tab = panel.tab;
  const loc = fixedLoc(panel);
  const typed = await promptBox(translateText('New folder'), translateText('Folder name (use / to create nested folders):'), '', {
    ok: translateText('Create'),
    typedAhead: true,
  });
  if (!typed) return;
  const parts = typed.split('/').map((part) => part.trim()).filter((part) => part !== '');
  if (parts.length === 0) return;
  for (const part of parts) {
    const problem = validName(part, loc.vfs);
    if (problem) {
      ctx.toast(problem, 'error');
      return;
    }
  }
  const root = walkRoot(loc);
  await root.vfs.mkdir([...root.path, ...parts]);
  await loc.vfs.flush?.();
  await ctx.refreshBoth();
  panel.change((shown) => focusName(shown, parts[0]), tab);
}
