// The hotlist picker (Ctrl+D): Enter goes to a folder, Insert adds the active panel's folder, Delete
// removes the highlighted one.

import type { WorkContext } from '../ops/work_context';
import { openMountById } from '../fs/mounts';
import { pickList, type PickItem } from '../ui/picker';
import { translateText } from '../ui/translate';
import type { Hotlist, HotlistEntry } from './hotlist';

export interface HotlistPickerContext extends WorkContext {
  readonly hotlist: Hotlist;
}

function items(ctx: HotlistPickerContext): PickItem<HotlistEntry>[] {
  return ctx.hotlist.entries.map((entry) => ({ label: entry.label, hint: entry.mount, value: entry }));
}

// Inside an archive the folder that holds it is added.
function addCurrentFolder(ctx: HotlistPickerContext): void {
  const first = ctx.active.tab.frames[0];
  ctx.hotlist.add(first.vfs.id, first.vfs.label, first.path);
}

export async function hotlistPicker(ctx: HotlistPickerContext): Promise<void> {
  const panel = ctx.active;
  const chosen = await pickList(translateText('Directory hotlist (Ctrl+D)'), items(ctx), {
    placeholder: translateText('Filter...'),
    help: translateText('Enter go   Insert add current folder   Delete remove'),
    onKey: (event, picker) => {
      if (event.key === 'Insert') addCurrentFolder(ctx);
      else if (event.key === 'Delete' && picker.current) ctx.hotlist.remove(picker.current.value);
      else return false;
      picker.setItems(items(ctx));
      return true;
    },
  });
  if (chosen === null) return;
  // An attached browser folder may ask the user for access again.
  const vfs = await openMountById(chosen.mount, true);
  if (!vfs) {
    ctx.toast(translateText('That drive is not available any more.'), 'error');
    return;
  }
  await panel.navigation.goMount(vfs, chosen.path);
}
