// A command row as a feature module writes it, and as the application runs it. Every user action of
// the main window is one row: keys, menu entries, palette choices and top-bar buttons all run one
// through `exec`.

import type { AppContext } from './context';
import { translateText } from '../ui/translate';
import type { MenuName } from '../menus/menu_names';

// What a feature module exports: the English title, the default combos, and a body that receives the
// application's context.
export interface CommandRow {
  id: string;
  title: string;
  menu: MenuName;
  keys: readonly string[];
  // a row the desktop program leaves out
  browserOnly?: true;
  run(ctx: AppContext): unknown;
}

// A row of the running application: the title translated, the body bound to the context.
export interface CommandDef {
  id: string;
  title: string;
  menu: MenuName;
  keys: readonly string[];
  run: () => unknown;
}

export function bindCommands(rows: readonly CommandRow[], ctx: AppContext): CommandDef[] {
  return rows.map(({ id, title, menu, keys, run }) => ({ id, title: translateText(title), menu, keys, run: () => run(ctx) }));
}
