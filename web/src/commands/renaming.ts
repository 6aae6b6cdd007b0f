// The multi-rename tool's row.

import { multiRename as openTool } from '../rename/multi_rename';
import type { CommandRow } from './command';

export const multiRename: CommandRow = {
  id: 'multirename', title: 'Multi-rename tool', menu: 'Files', keys: ['Ctrl+M'],
  run: (ctx) => openTool(ctx),
};
