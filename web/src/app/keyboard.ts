// The document's one key handler: a bound combo runs its command, a typed character goes to the
// type-ahead, unbound function keys lose their browser action, everything else stays the browser's.
// While an operation keeps the page busy, keys only cancel it or send its job to the background.

import { modalOpen } from '../ui/modal';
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

// A dialog holds the keyboard while it is open, and so does any element of a dialog with the focus.
function dialogHasKeys(event: KeyboardEvent): boolean {
  return modalOpen() || (event.target instanceof Element && event.target.closest('.overlay') !== null);
}

export function handleKey(target: KeyTarget, event: KeyboardEvent): void {
  if (dialogHasKeys(event)) return;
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
