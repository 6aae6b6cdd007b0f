// Go to path (Ctrl+G): a path typed on the active panel's drive, which leaves any open archive; "~"
// starts it at the home folder. Only "/" separates; blanks around each name go, and so does ".", which names
// the folder it stands in (the core refuses it as a name). The path of a file goes to its folder with the
// cursor on it.

import type { WorkContext } from '../ops/work_context';
import type { Vfs } from '../fs/vfs';
import { startAtHome } from '../fs/home_folder';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';

function pathNames(text: string): string[] {
  return text.split('/').map((part) => part.trim()).filter((part) => part !== '' && part !== '.');
}

export async function goTo(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const first = panel.tab.frames[0];
  // the label's own colon follows the drive: "C:" is shown as "C"
  const drive = first.vfs.label.replace(/:$/, '');
  const typed = await promptBox(translateText('Go to path'), translateText('Path inside {drive}:', { drive }), '/' + first.path.join('/'), {
    ok: translateText('Go'),
  });
  if (typed === null) return;
  const atHome = await startAtHome(typed.trim());
  const [vfs, path] = atHome ? [atHome.home.vfs, [...atHome.home.path, ...pathNames(atHome.rest)]] : [first.vfs, pathNames(typed)];
  const file = await isFile(vfs, path);
  const focus = file ? path.pop() : undefined;
  if (atHome) await panel.navigation.goMount(vfs, path, focus);
  else await panel.navigation.goPath(path, focus);
}

// A path that cannot be read is left to the move, which says why.
async function isFile(vfs: Vfs, path: string[]): Promise<boolean> {
  if (path.length === 0) return false;
  const entry = await vfs.stat(path).catch(() => null);
  return entry !== null && !entry.isDir;
}
