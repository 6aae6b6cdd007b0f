// Rows that show and edit files: F3 views the file under the cursor, F4 edits it; and what Enter
// does with a file: its program on a real drive, else the viewer.

import type { AppContext } from './context';
import { calcSizes } from '../ops/folder_sizes';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import type { Row } from '../panels/rows';
import { errorText } from '../ui/errors';
import { translateText } from '../ui/translate';
import { openEditor } from '../viewer/editor';
import { openViewer } from '../viewer/viewer';
import type { CommandRow } from './command';

// On a folder F3 computes its size.
export const view: CommandRow = {
  id: 'view', title: 'View file / folder size', menu: 'Files', keys: ['F3'],
  run: async (ctx) => {
    const panel = ctx.active;
    const row = panel.current();
    if (!row) return;
    if (row.isDir) return calcSizes(panel, [row.name], (text, kind) => ctx.toast(text, kind));
    const names = panel.tab.entries.filter((entry) => !entry.isDir).map((entry) => entry.name);
    const { vfs, path } = panel.loc;
    await openViewer({ vfs, dir: [...path], names, index: names.indexOf(row.name) }, (name) => {
      panel.change((tab) => focusName(tab, name));
      void ctx.exec('edit');
    });
  },
};

export const edit: CommandRow = {
  id: 'edit', title: 'Edit file', menu: 'Files', keys: ['F4'],
  run: async (ctx) => {
    const row = ctx.active.current();
    if (!row || row.isDir) return;
    const { vfs, path, listed } = ctx.active.loc;
    if (await openEditor(vfs, [...path], row.name, false, listed)) await ctx.refreshBoth();
  },
};

// Only a file on a real drive, outside archives, has a program of its own.
export async function openFile(ctx: AppContext, panel: PanelView, row: Row): Promise<void> {
  const { vfs, path } = panel.loc;
  if (!vfs.open || panel.tab.frames.length > 1) return ctx.exec('view');
  try {
    await vfs.open([...path, row.name]);
    ctx.toast(translateText('Opened {name}', { name: row.name }));
  } catch (error) {
    ctx.toast(errorText(error), 'error');
  }
}
