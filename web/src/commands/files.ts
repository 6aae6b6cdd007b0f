// Rows of the file commands: new file, copy, move, rename, new folder, delete, and the folder sizes.

import { copyOutOfDvx } from '../archive/copy_out';
import { copyMove } from '../ops/copy_move';
import { calcSizes } from '../ops/folder_sizes';
import { editNewFile } from '../ops/new_file';
import { makeFolder } from '../ops/new_folder';
import { removeTargets } from '../ops/remove_items';
import { renameCurrent } from '../ops/rename_item';
import type { CommandRow } from './command';

export const newFile: CommandRow = {
  id: 'newfile', title: 'New text file', menu: 'Files', keys: ['Shift+F4'],
  run: (ctx) => editNewFile(ctx),
};

export const copy: CommandRow = {
  id: 'copy', title: 'Copy to other panel', menu: 'Files', keys: ['F5'],
  run: (ctx) => copyMove(ctx, false, false, copyOutOfDvx),
};

export const copySame: CommandRow = {
  id: 'copySame', title: 'Copy in same folder (rename)', menu: 'Files', keys: ['Shift+F5'],
  run: (ctx) => copyMove(ctx, false, true),
};

export const move: CommandRow = {
  id: 'move', title: 'Move to other panel', menu: 'Files', keys: ['F6'],
  run: (ctx) => copyMove(ctx, true, false, copyOutOfDvx),
};

export const rename: CommandRow = {
  id: 'rename', title: 'Rename', menu: 'Files', keys: ['Shift+F6'],
  run: (ctx) => renameCurrent(ctx),
};

export const mkdir: CommandRow = {
  id: 'mkdir', title: 'New folder', menu: 'Files', keys: ['F7'],
  run: (ctx) => makeFolder(ctx),
};

export const remove: CommandRow = {
  id: 'delete', title: 'Delete (to recycle bin)', menu: 'Files', keys: ['F8', 'Delete'],
  run: (ctx) => removeTargets(ctx),
};

export const removePermanently: CommandRow = {
  id: 'delete.perm', title: 'Delete permanently', menu: 'Files', keys: ['Shift+F8', 'Shift+Delete'],
  run: (ctx) => removeTargets(ctx, true),
};

export const folderSizes: CommandRow = {
  id: 'dir.sizes', title: 'Compute all folder sizes', menu: 'Commands', keys: ['Alt+Shift+Enter'],
  run: (ctx) => {
    const folders = ctx.active.tab.entries.filter((row) => row.isDir && !row.up).map((row) => row.name);
    return calcSizes(ctx.active, folders, (text, kind) => ctx.toast(text, kind));
  },
};
