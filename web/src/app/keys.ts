// Key combos and the key map. A combo is "Ctrl+", "Alt+", "Shift+" in this order, then the key name;
// it is the one form in which keys are stored, matched and shown. Letters and digits with Ctrl or Alt
// are named by their physical key, so shortcuts work with any keyboard layout.

import { physicalKey } from '../ui/physical_key';

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Dead']);

const NUMPAD_KEYS: Readonly<Record<string, string>> = {
  NumpadAdd: 'Num+',
  NumpadSubtract: 'Num-',
  NumpadMultiply: 'Num*',
  NumpadDivide: 'Num/',
};

const SPECIAL_KEYS: Readonly<Record<string, string>> = {
  ' ': 'Space',
  Escape: 'Esc',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
};

const KEY_ALIASES: Readonly<Record<string, string>> = {
  escape: 'Esc',
  esc: 'Esc',
  del: 'Delete',
  delete: 'Delete',
  ins: 'Insert',
  insert: 'Insert',
  return: 'Enter',
  enter: 'Enter',
  pgup: 'PageUp',
  pageup: 'PageUp',
  pgdn: 'PageDown',
  pagedown: 'PageDown',
  space: 'Space',
  tab: 'Tab',
  backspace: 'Backspace',
  home: 'Home',
  end: 'End',
  up: 'Up',
  down: 'Down',
  left: 'Left',
  right: 'Right',
};

const MODIFIER_WORDS: Readonly<Record<string, 'Ctrl' | 'Alt' | 'Shift'>> = {
  ctrl: 'Ctrl',
  cmd: 'Ctrl',
  alt: 'Alt',
  shift: 'Shift',
};

function joinCombo(ctrl: boolean, alt: boolean, shift: boolean, key: string): string {
  return (ctrl ? 'Ctrl+' : '') + (alt ? 'Alt+' : '') + (shift ? 'Shift+' : '') + key;
}

// "" for a modifier alone or a dead key; a single character for a typed character.
export function comboFromEvent(event: KeyboardEvent): string {
  if (MODIFIER_KEYS.has(event.key)) return '';
  const altGraph = event.getModifierState?.('AltGraph') ?? false;
  const ctrl = !altGraph && (event.ctrlKey || event.metaKey);
  const alt = !altGraph && event.altKey;
  let name = NUMPAD_KEYS[event.code] ?? SPECIAL_KEYS[event.key];
  if (name === undefined) {
    if (event.key.length === 1 && !ctrl && !alt) return event.key;
    name = event.key.length === 1 ? (physicalKey(event.code) ?? event.key.toUpperCase()) : event.key;
  }
  const shift = event.shiftKey && (name.length > 1 || ctrl || alt);
  return joinCombo(ctrl, alt, shift, name);
}

function splitCombo(text: string): { words: string[]; key: string } {
  if (text.endsWith('++')) return { words: text.slice(0, -2).split('+'), key: '+' };
  const parts = text.split('+');
  if (text.endsWith('+') && parts.length >= 2) {
    // "Num+": the plus belongs to the key name before it
    parts.pop();
    const key = parts.pop()! + '+';
    return { words: parts, key };
  }
  const key = parts.pop() ?? '';
  return { words: parts, key };
}

export function normalizeCombo(text: string): string {
  const { words, key } = splitCombo(text);
  const held = new Set(words.map((w) => MODIFIER_WORDS[w.trim().toLowerCase()]).filter(Boolean));
  const trimmed = key.trim();
  const alias = KEY_ALIASES[trimmed.toLowerCase()];
  const name = alias ?? (/^f\d{1,2}$/i.test(trimmed) || trimmed.length === 1 ? trimmed.toUpperCase() : trimmed);
  return joinCombo(held.has('Ctrl'), held.has('Alt'), held.has('Shift'), name);
}

export type ComboLists = Record<string, readonly string[]>;

export class Keymap {
  private readonly byCombo = new Map<string, string>();
  private readonly byCmd = new Map<string, string[]>();

  // `defaults` in command-table order; an override takes its combos away from every other command's
  // defaults, and of two commands still holding one combo the later one wins.
  constructor(defaults: ComboLists, overrides: ComboLists = {}) {
    const valid = Object.entries(overrides).filter(([id, list]) => Object.hasOwn(defaults, id) && Array.isArray(list));
    const overridden = new Map(valid.map(([id, list]) => [id, list.map(normalizeCombo)]));
    const claimed = new Set([...overridden.values()].flat());
    for (const [id, list] of Object.entries(defaults)) {
      const combos = overridden.get(id) ?? list.map(normalizeCombo).filter((c) => !claimed.has(c));
      this.byCmd.set(id, combos);
      for (const combo of combos) this.byCombo.set(combo, id);
    }
  }

  commandFor(combo: string): string | undefined {
    return this.byCombo.get(combo);
  }

  keysFor(id: string): string[] {
    return [...(this.byCmd.get(id) ?? [])];
  }

  all(): Record<string, string[]> {
    return Object.fromEntries([...this.byCmd].map(([id, combos]) => [id, [...combos]]));
  }
}
