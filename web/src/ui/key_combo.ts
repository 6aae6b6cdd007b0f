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
    name = event.key.length === 1 ? (latinKey(event) ?? event.key.toUpperCase()) : event.key;
  }
  const shift = event.shiftKey && (name.length > 1 || ctrl || alt);
  return joinCombo(ctrl, alt, shift, name);
}
