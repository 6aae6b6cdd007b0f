// Key combos from key events: "Ctrl+", "Alt+", "Shift+" in this order, then the key name. A letter or digit
// with Ctrl or Alt is the one `latinKey` reads, so Ctrl+Z is the key labelled Z on a German or French
// keyboard and the key in Z's place on a Russian one; the page's key map and every window that reads its
// own keys (the viewer, the editor, dialogs, pickers, menus) read them alike.

import { latinKey } from './physical_key';

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Dead']);

const NUMPAD_KEYS: ReadonlyMap<string, string> = new Map([
  ['NumpadAdd', 'Num+'],
  ['NumpadSubtract', 'Num-'],
  ['NumpadMultiply', 'Num*'],
  ['NumpadDivide', 'Num/'],
]);

const SPECIAL_KEYS: ReadonlyMap<string, string> = new Map([
  [' ', 'Space'],
  ['Escape', 'Esc'],
  ['ArrowUp', 'Up'],
  ['ArrowDown', 'Down'],
  ['ArrowLeft', 'Left'],
  ['ArrowRight', 'Right'],
]);

// The punctuation that shortcuts name (zoom): where a layout types it, even on the digit row (French "-" in
// the US 6 place, Czech "+" in the 1 place), the key is that character and not the digit of its place.
const SHORTCUT_PUNCTUATION = new Set(['-', '+', '=']);

// A character as a key name with Ctrl or Alt: in capitals, so that Shift does not change the name, but for
// a letter without a single capital (German ß, whose capital is "SS").
export function shortcutCase(character: string): string {
  const upper = character.toUpperCase();
  return [...upper].length === 1 ? upper : character;
}

export function joinCombo(ctrl: boolean, alt: boolean, shift: boolean, key: string): string {
  return (ctrl ? 'Ctrl+' : '') + (alt ? 'Alt+' : '') + (shift ? 'Shift+' : '') + key;
}

// "" for a modifier alone or a dead key; a single character for a typed character.
export function comboFromEvent(event: KeyboardEvent): string {
  if (MODIFIER_KEYS.has(event.key)) return '';
  const altGraph = event.getModifierState?.('AltGraph') ?? false;
  const ctrl = !altGraph && (event.ctrlKey || event.metaKey);
  const alt = !altGraph && event.altKey;
  let name = NUMPAD_KEYS.get(event.code) ?? SPECIAL_KEYS.get(event.key);
  if (name === undefined) {
    if (event.key.length === 1 && !ctrl && !alt) return event.key;
    if (event.key.length !== 1 || SHORTCUT_PUNCTUATION.has(event.key)) name = event.key;
    else name = latinKey(event) ?? shortcutCase(event.key);
  }
  const shift = event.shiftKey && (name.length > 1 || ctrl || alt);
  return joinCombo(ctrl, alt, shift, name);
}
