// The document's one key handler: a bound combo runs its command, a typed character goes to the
// type-ahead, unbound function keys lose their browser action, everything else stays the browser's (the
// engine's editing keys read as every shortcut is).
// While an operation keeps the page busy, keys only cancel it or send its job to the background.

import { menuOpen } from '../menus/menu_overlay';
import { modalOpen } from '../ui/modal';
import { viewerOpen } from '../viewer/viewer_flag';
import { editorOpen } from '../viewer/unsaved_text';
import { engineEditKey } from '../ui/engine_edit_keys';
import { comboFromEvent } from '../ui/key_combo';

export interface KeyTarget {
  commandFor(combo: string): string | undefined;
  exec(id: string): Promise<void>;
  // false when nothing takes typed characters now
  typeChar(c: string): boolean;
  // true while the command line holds text: the keys that edit text then belong to it
  lineHoldsText(): boolean;
  // true while an operation holds the page; then keys only reach `busyKey`
  busy(): boolean;
  busyKey(combo: string): void;
  // true for a key pressed before the program moved a panel on its own (its drive went or changed): the key was
  // aimed at what the panel showed before, never at the listing the program put there
  pressedBeforeMove(event: KeyboardEvent): boolean;
}

// Keys that edit text where the user types. With the caret at the end of the line none of them has
// anything to do there, and none may reach the files or the panels meanwhile.
const LINE_KEYS = new Set(['Delete', 'Shift+Delete', 'Home', 'End', 'Left', 'Right']);

// Unbound, these would write a blank, a line break or a tab into the command line's input.
const WRITING_KEYS = /(^|\+)(Space|Enter|Tab)$/;

// A dialog, the menu, the viewer and the editor hold the keyboard while they are open.
export function keysHeldElsewhere(): boolean {
  return modalOpen() || menuOpen() || viewerOpen();
}

// Keys an input method takes for its composition, and any element of an overlay with the focus.
function notForThePage(event: KeyboardEvent): boolean {
  return (
    event.isComposing ||
    event.keyCode === 229 ||
    keysHeldElsewhere() ||
    (event.target instanceof Element && event.target.closest('.overlay') !== null)
  );
}

// The quit key reaches the page from the editor too, which asks about its unsaved text before the window goes.
function quitFromEditor(target: KeyTarget, event: KeyboardEvent): boolean {
  if (!editorOpen() || modalOpen() || menuOpen() || event.isComposing) return false;
  if (target.commandFor(comboFromEvent(event)) !== 'app.quit') return false;
  event.preventDefault();
  event.stopPropagation();
  void target.exec('app.quit');
  return true;
}

// Answers the command a key started, for a caller that waits for it.
export function handleKey(target: KeyTarget, event: KeyboardEvent): Promise<void> | undefined {
  if (quitFromEditor(target, event)) return;
  if (notForThePage(event)) return;
  if (target.busy()) {
    event.preventDefault();
    target.busyKey(comboFromEvent(event));
    return;
  }
  if (target.pressedBeforeMove(event)) {
    event.preventDefault();
    return;
  }
  const combo = comboFromEvent(event);
  if (!combo) return;
  if (LINE_KEYS.has(combo) && target.lineHoldsText()) {
    event.preventDefault();
    return;
  }
  // With text on the line the paste key pastes text there, as in any text field, never the page's files.
  if (combo === 'Ctrl+V' && target.lineHoldsText()) {
    engineEditKey(event);
    return;
  }
  const id = target.commandFor(combo);
  if (id !== undefined) {
    event.preventDefault();
    event.stopPropagation();
    return target.exec(id);
  } else if ([...combo].length === 1) {
    if (target.typeChar(combo)) event.preventDefault();
  } else if (/(^|\+)F\d+$/.test(combo) || WRITING_KEYS.test(combo)) {
    event.preventDefault();
  } else {
    engineEditKey(event);
  }
}
