// The command palette: every row of the table in a filterable list, by its title and its keys.

import { pickList } from '../ui/picker';
import { translateText } from '../ui/translate';
import type { MenusContext } from './menus_context';
import { shownKeys } from './menu_bar';

export async function palette(ctx: MenusContext): Promise<void> {
  const bindings = ctx.keyBindings;
  const items = bindings.commands.map((c) => {
    const keys = shownKeys(bindings, c.id);
    return { label: c.title, value: c.id, ...(keys ? { hint: keys } : {}) };
  });
  const id = await pickList(translateText('Command palette'), items, { placeholder: translateText('Type a command...'), textLabels: true });
  if (id !== null) await ctx.exec(id);
}
