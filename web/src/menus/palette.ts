// The command palette: every row of the table in a filterable list. A row without keys shows its id
// where the keys would be, so it can be found by its id too.

import { pickList } from '../ui/picker';
import { translateText } from '../ui/translate';
import type { MenusContext } from './menus_context';
import { shownKeys } from './menu_bar';

export async function palette(ctx: MenusContext): Promise<void> {
  const bindings = ctx.keyBindings;
  const items = bindings.commands.map((c) => ({ label: c.title, hint: shownKeys(bindings, c.id) || c.id, value: c.id }));
  const id = await pickList(translateText('Command palette'), items, { placeholder: translateText('Type a command...') });
  if (id !== null) await ctx.exec(id);
}
