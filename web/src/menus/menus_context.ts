// What the menus, the palette and the key map editor use of the application: the work context and the
// key bindings.

import type { WorkContext } from '../ops/work_context';
import type { KeyBindings } from './key_bindings';

export interface MenusContext extends WorkContext {
  // the command table as menus show it, and the key map in use
  readonly keyBindings: KeyBindings;
}
