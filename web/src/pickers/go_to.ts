// Go to path (Ctrl+G): a path typed on the active panel's drive, which leaves any open archive.
// Only "/" separates; blanks around each name go.

import type { AppContext } from '../app/context';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';

export async function goTo(ctx: AppContext): Promise<void> {
  const panel = ctx.active;
  const first = panel.tab.frames[0];
  const typed = await promptBox(translateText('Go to path'), translateText('Path inside {drive}:', { drive: first.vfs.label }), '/' + first.path.join('/'), {
    ok: translateText('Go'),
  });
  if (typed === null) return;
  await panel.goPath(typed.split('/').map((part) => part.trim()).filter((part) => part !== ''));
}
