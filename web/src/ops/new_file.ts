// New text file (Shift+F4): a name, then the editor on it, as a new file when nothing has that name.

import { focusName } from '../panels/tab_cursor';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import { holdKeys } from '../ui/keys_wait';
import { openEditor } from '../viewer/editor';
import type { WorkContext } from './work_context';
import { validName } from '../fs/valid_name';
import { fixedLoc } from './place';

export async function editNewFile(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const tab = panel.tab;
  const { vfs, path, listed } = fixedLoc(panel);
  const typed = await promptBox(translateText('New file'), translateText('File name:'), '', { ok: translateText('Edit'), typedAhead: true });
  const name = typed?.trim() ?? '';
  if (name === '') return;
  const problem = validName(name, vfs);
  if (problem) {
    ctx.toast(problem, 'error');
    return;
  }
  // keys typed on meanwhile are the editor's
  const asking = holdKeys();
  let isNew: boolean;
  try {
    isNew = (await vfs.stat([...path, name])) === null;
  } finally {
    asking();
  }
  await openEditor(vfs, path, name, isNew, listed);
  await ctx.refreshBoth();
  panel.change((shown) => focusName(shown, name), tab);
}
