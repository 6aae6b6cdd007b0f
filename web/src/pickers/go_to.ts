// Go to path (Ctrl+G): a path typed on the active panel's drive, which leaves any open archive; "~"
// starts it at the home folder. Only "/" separates; blanks around each name go.

import type { WorkContext } from '../ops/work_context';
import { startAtHome } from '../fs/home_folder';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';

function pathNames(text: string): string[] {
  return text.split('/').map((part) => part.trim()).filter((part) => part !== '');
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
  if (atHome) await panel.navigation.goMount(atHome.home.vfs, [...atHome.home.path, ...pathNames(atHome.rest)]);
  else await panel.navigation.goPath(pathNames(typed));
}
