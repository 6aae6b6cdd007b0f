// Rows that change how the panels list a folder: the sort order of the active tab, hidden entries.

import type { SortKey } from '../panels/rows';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

function sortRow(id: string, title: string, key: SortKey, combo: string): CommandRow {
  return { id, title, menu: 'Show', keys: [combo], run: (ctx) => ctx.active.navigation.sortBy(key) };
}

export const sortByName = sortRow('sort.name', 'Sort by name', 'name', 'Ctrl+F3');
export const sortByExt = sortRow('sort.ext', 'Sort by extension', 'ext', 'Ctrl+F4');
export const sortByDate = sortRow('sort.date', 'Sort by date', 'mtime', 'Ctrl+F5');
export const sortBySize = sortRow('sort.size', 'Sort by size', 'size', 'Ctrl+F6');

export const toggleHidden: CommandRow = {
  id: 'view.hidden', title: 'Show / hide hidden files', menu: 'Show', keys: ['Ctrl+H'],
  run: async (ctx) => {
    const shown = ctx.hiddenFiles.toggle();
    await ctx.refreshBoth();
    ctx.toast(translateText(shown ? 'Hidden files shown.' : 'Hidden files hidden.'));
  },
};
