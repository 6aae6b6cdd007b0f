// The document's one key handler: a bound combo runs its command, a typed character goes to the
// type-ahead, unbound function keys lose their browser action, everything else stays the browser's.
// While an operation keeps the page busy, keys only cancel it or send its job to the background.

import { menuOpen } from '../menus/menu_overlay';
import { modalOpen } from '../ui/modal';
import { viewerOpen } from '../viewer/viewer_flag';
import { comboFromEvent } from './keys';

export interface KeyTarget {
  commandFor(combo: string): string | undefined;
  exec(id: string): Promise<void>;
  // false when nothing takes typed characters now
  typeChar(c: string): boolean;
  // true while an operation holds the page; then keys only reach `busyKey`
  busy(): boolean;
  busyKey(combo: string): void;
}

// A dialog, the menu, the viewer and the editor hold the keyboard while they are open, and so does
// any element of an overlay with the focus.
function windowHasKeys(event: KeyboardEvent): boolean {
  return (
    modalOpen() || menuOpen() || viewerOpen() || (event.target instanceof Element && event.target.closest('.overlay') !== null)
  );
}

export function handleKey(target: KeyTarget, event: KeyboardEvent): void {
  if (windowHasKeys(event)) return;
  if (target.busy()) {
    event.preventDefault();
    target.busyKey(comboFromEvent(event));
    return;
  }
  const combo = comboFromEvent(event);
  if (!combo) return;
  const id = target.commandFor(combo);
  if (id !== undefined) {
    event.preventDefault();
    event.stopPropagation();
    void target.exec(id);
  } else if ([...combo].length === 1) {
    if (target.typeChar(combo)) event.preventDefault();
  } else if (/(^|\+)F\d+$/.test(combo)) {
    event.preventDefault();
  }
}
