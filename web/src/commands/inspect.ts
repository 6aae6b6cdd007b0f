// Rows that look at files without changing them: properties, checksums, search.

import { showChecksums } from '../search/checksums';
import { showProperties } from '../search/properties';
import { searchFiles } from '../search/search_files';
import type { CommandRow } from './command';

export const props: CommandRow = {
  id: 'props', title: 'Properties / total size', menu: 'Files', keys: ['Alt+Enter'],
  run: (ctx) => showProperties(ctx),
};

export const hash: CommandRow = {
  id: 'hash', title: 'Checksums (SHA-256, SHA-1)', menu: 'Files', keys: ['Ctrl+Shift+K'],
  run: (ctx) => showChecksums(ctx),
};

export const search: CommandRow = {
  id: 'search', title: 'Search files', menu: 'Commands', keys: ['Alt+F7'],
  run: (ctx) => searchFiles(ctx),
};
