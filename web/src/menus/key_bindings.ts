// The command table as the menus, the palette, the help view and the key map editor show it, and the
// key map in use: the rows' default combos with the user's stored overrides (setting `keymap`) laid
// over them. A change of the overrides builds a new key map as a whole.

import type { MenuName } from './menu_names';
import type { Settings } from '../ui/settings';
import { Keymap, type ComboLists, type StoredOverrides } from './keys';

// What the views need of a row: its id, translated title, menu and default combos.
export interface CommandInfo {
  readonly id: string;
  readonly title: string;
  readonly menu: MenuName;
  readonly keys: readonly string[];
}

function isPlainObject(value: unknown): value is StoredOverrides {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export class KeyBindings {
  private keymap: Keymap;
  private readonly ids: ReadonlySet<string>;

  // `commands` in table order; `changed` runs once a new key map is in use.
  constructor(
    readonly commands: readonly CommandInfo[],
    private readonly settings: Settings,
    private readonly changed: () => void = () => {},
  ) {
    this.ids = new Set(commands.map((c) => c.id));
    this.keymap = this.build();
  }

  has(id: string): boolean {
    return this.ids.has(id);
  }

  title(id: string): string {
    return this.commands.find((c) => c.id === id)?.title ?? id;
  }

  // Every row's default combos by id, in table order.
  defaults(): ComboLists {
    return Object.fromEntries(this.commands.map((c) => [c.id, c.keys]));
  }

  commandFor(combo: string): string | undefined {
    return this.keymap.commandFor(combo);
  }

  keysFor(id: string): string[] {
    return this.keymap.keysFor(id);
  }

  all(): Record<string, string[]> {
    return this.keymap.all();
  }

  // Stores the overrides as the whole setting and puts the key map built from them in use.
  store(overrides: ComboLists): void {
    this.settings.set('keymap', overrides);
    this.keymap = this.build();
    this.changed();
  }

  private build(): Keymap {
    const stored = this.settings.get<unknown>('keymap', {});
    return new Keymap(this.defaults(), isPlainObject(stored) ? stored : {});
  }
}
