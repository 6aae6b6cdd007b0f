// Rows that show and edit files: F3 views the file under the cursor, F4 edits it; and what Enter
// does with a file: its program on a real drive, else the viewer.

import type { AppContext } from './context';
import { calcSizes } from '../ops/folder_sizes';
import { fixedLoc } from '../ops/place';
import { walkRoot } from '../ops/walk';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import type { Row } from '../panels/rows';
import { errorText } from '../ui/errors';
import { translateText } from '../ui/translate';
import { openEditor } from '../viewer/editor';
import { openViewer } from '../viewer/viewer';
import type { CommandRow } from './command';

// On a folder F3 computes its size. The files are read only while the folder the panel listed stands at its
// path (walkRoot): once another disk is mounted there, F3 shows none of its files and the panel lists it anew.
export const view: CommandRow = {
  id: 'view', title: 'View file / folder size', menu: 'Files', keys: ['F3'],
  run: async (ctx) => {
    const panel = ctx.active;
    const row = panel.current();
    if (!row) return;
    if (row.isDir) return calcSizes(panel, [row.name], (text, kind) => ctx.toast(text, kind));
    const files = panel.tab.entries.filter((entry) => !entry.isDir);
    const names = files.map((entry) => entry.name);
    const links = new Set(files.filter((entry) => entry.link).map((entry) => entry.name));
    const { vfs, path } = walkRoot(fixedLoc(panel));
    await openViewer({ vfs, dir: path, names, index: names.indexOf(row.name), links }, (name) => {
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

// Only a file on a real drive, outside archives, has a program of its own; it gets the file only while the folder
// the panel listed stands at its path.
export async function openFile(ctx: AppContext, panel: PanelView, row: Row): Promise<void> {
  const { vfs, path } = walkRoot(fixedLoc(panel));
  if (!vfs.open || panel.tab.frames.length > 1) return ctx.exec('view');
  try {
    await vfs.open([...path, row.name]);
    ctx.toast(translateText('Opened {name}', { name: row.name }));
  } catch (error) {
    ctx.toast(errorText(error), 'error');
  }
}
