// Folder sizes shown in a panel: computed one folder after another and stored in the tab, which
// forgets them when it moves to another place.

import type { ToastKind } from '../panels/panel_host';
import { recordFolderSize } from '../panels/panel_tab';
import type { PanelView } from '../panels/panel_view';
import { errorText } from '../ui/errors';
import { samePath } from '../fs/names';
import { folderBytes } from './walk';

export async function calcSizes(panel: PanelView, names: readonly string[], toast: (text: string, kind: ToastKind) => void): Promise<void> {
  const tab = panel.tab;
  const { vfs, path } = tab.frame;
  const folder = [...path];
  const stillHere = () => tab.frame.vfs === vfs && samePath(tab.frame.path, folder);
  for (const row of panel.rowsOf(names)) {
    if (!row.isDir) continue;
    try {
      const size = await folderBytes(vfs, [...folder, row.name]);
      if (!stillHere()) return;
      panel.change((t) => recordFolderSize(t, row.name, size), tab);
    } catch (error) {
      toast(errorText(error), 'error');
    }
  }
}
