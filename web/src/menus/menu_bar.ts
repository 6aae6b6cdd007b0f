// The top bar's menu bar and the menus opened from it (F9, or a press on a menu name): one menu per
// menu name, holding that menu's rows in table order with their current keys.

import type { KeyBindings } from './key_bindings';
import { menuNames } from './menu_names';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';
import type { MenusContext } from './menus_context';
import { menuOverlay, type MenuDef } from './menu_overlay';

// A row's current keys as menus and the palette show them: at most the first two.
export function shownKeys(bindings: KeyBindings, id: string): string {
  return bindings.keysFor(id).slice(0, 2).join(' / ');
}

export function buildMenuBar(bar: HTMLElement, open: (index: number) => void): void {
  bar.replaceChildren(
    ...menuNames.map((name, index) =>
      createEl('span', {
        cls: 'mb',
        text: translateText(name),
        on: {
          // the focus stays where the keys go
          mousedown: (event) => {
            event.preventDefault();
            open(index);
          },
        },
      }),
    ),
  );
}

export function menuDefs(ctx: MenusContext): MenuDef[] {
  const bindings = ctx.keyBindings;
  return menuNames.map((name) => ({
    name: translateText(name),
    items: bindings.commands
      .filter((c) => c.menu === name)
      .map((c) => ({ title: c.title, keys: shownKeys(bindings, c.id), run: () => void ctx.exec(c.id) })),
  }));
}

// Runs the chosen entry's command without waiting for it; closing without a choice runs nothing.
export async function openMenu(ctx: MenusContext, start = 0): Promise<void> {
  const chosen = await menuOverlay(menuDefs(ctx), start);
  chosen?.run();
}
