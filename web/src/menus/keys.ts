// Written key combos and the key map. A combo (ui/key_combo.ts) is the one form in which keys are stored,
// matched and shown.

import { joinCombo, shortcutCase } from '../ui/key_combo';

// Maps, not object literals: a written key such as "constructor" or "__proto__" must find nothing.
const KEY_ALIASES: ReadonlyMap<string, string> = new Map([
  ['escape', 'Esc'],
  ['esc', 'Esc'],
  ['del', 'Delete'],
  ['delete', 'Delete'],
  ['ins', 'Insert'],
  ['insert', 'Insert'],
  ['return', 'Enter'],
  ['enter', 'Enter'],
  ['pgup', 'PageUp'],
  ['pageup', 'PageUp'],
  ['pgdn', 'PageDown'],
  ['pagedown', 'PageDown'],
  ['space', 'Space'],
  ['tab', 'Tab'],
  ['backspace', 'Backspace'],
  ['home', 'Home'],
  ['end', 'End'],
  ['up', 'Up'],
  ['down', 'Down'],
  ['left', 'Left'],
  ['right', 'Right'],
]);

const MODIFIER_WORDS: ReadonlyMap<string, 'Ctrl' | 'Alt' | 'Shift'> = new Map([
  ['ctrl', 'Ctrl'],
  ['cmd', 'Ctrl'],
  ['alt', 'Alt'],
  ['shift', 'Shift'],
]);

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

interface ComboParts {
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  // the key name as the key reading gives it
  name: string;
  // the key name as written
  written: string;
  // words before the key name that name no modifier
  strayWords: boolean;
}

// A letter that Shift types in capitals.
const hasCapital = (character: string) => shortcutCase(character) !== character.toLowerCase();

function comboParts(text: string): ComboParts {
  const { words, key } = splitCombo(text);
  const modifiers = words.map((w) => MODIFIER_WORDS.get(w.trim().toLowerCase()));
  const held = new Set(modifiers);
  const [ctrl, alt] = [held.has('Ctrl'), held.has('Alt')];
  let shift = held.has('Shift');
  const written = key.trim();
  let name = KEY_ALIASES.get(written.toLowerCase()) ?? (/^f\d{1,2}$/i.test(written) ? written.toUpperCase() : written);
  if ([...written].length === 1) {
    if (ctrl || alt) name = shortcutCase(written);
    else if (shift && hasCapital(written)) {
      // Shift with a letter alone types its capital, which is the key the reading gives
      name = shortcutCase(written);
      shift = false;
    }
  }
  return { ctrl, alt, shift, name, written, strayWords: modifiers.includes(undefined) };
}

export function normalizeCombo(text: string): string {
  const { ctrl, alt, shift, name } = comboParts(text);
  return joinCombo(ctrl, alt, shift, name);
}

// Names of keys beyond the aliases' that a key press gives (ui/key_combo.ts).
const OTHER_KEY_NAMES = new Set(['Num+', 'Num-', 'Num*', 'Num/', 'ContextMenu', 'Pause']);
const KEY_NAMES = new Set([...KEY_ALIASES.values(), ...OTHER_KEY_NAMES]);

// The signs a keyboard's keys type are those of ASCII and Latin-1 (German ´ and §, French ² and µ) and the
// currency signs; no key types a snowman.
const keyboardSign = (character: string) => /^\p{Sc}$/u.test(character) || (/^[\p{P}\p{S}]$/u.test(character) && character.codePointAt(0)! <= 0xff);

// What a key types alone: a letter in either case, a digit of any script, a sign.
const typedCharacter = (character: string) => /^[\p{L}\p{Nd}]$/u.test(character) || keyboardSign(character);

// What a key gives with Ctrl or Alt: a Latin letter or a digit by its place, or what a key beside them types,
// a letter in capitals as the reading names it (Ctrl+É on a Swiss keyboard; French é gives Ctrl+2). Latin
// letters may be written in either case.
const shortcutCharacter = (written: string, name: string) =>
  /^[A-Z0-9]$/.test(name) || ((written === name || /^[a-z]$/.test(written)) && (/^\p{L}$/u.test(name) || keyboardSign(name)));

// Whether some key press gives the written combo: its words are modifiers and its key name is one the key
// reading gives with them (Shift with a single character holds Ctrl or Alt too, else Shift only changes the
// character typed).
export function isKeyCombo(text: string): boolean {
  const { ctrl, alt, shift, name, written, strayWords } = comboParts(text);
  if (strayWords) return false;
  if ([...name].length !== 1) return KEY_NAMES.has(name) || /^F([1-9]|1\d|2[0-4])$/.test(name);
  if (!ctrl && !alt) return !shift && typedCharacter(name);
  return shortcutCharacter(written, name);
}

export type ComboLists = Record<string, readonly string[]>;

// Overrides as storage gives them back: anything may have been written there by hand.
export type StoredOverrides = Readonly<Record<string, unknown>>;

// Only the strings of a stored list count; the key map editor never stores anything else in one.
function storedCombos(list: unknown): string[] | undefined {
  return Array.isArray(list) ? list.filter((c): c is string => typeof c === 'string').map(normalizeCombo) : undefined;
}

export class Keymap {
  private readonly byCombo = new Map<string, string>();
  private readonly byCmd = new Map<string, string[]>();

  // `defaults` in command-table order; an override takes its combos away from every other command's
  // defaults, and of two commands still holding one combo the later one wins and alone lists it, so that
  // what shows a command's keys shows what the keys do. Ids are looked up as own properties only, so an
  // override named "toString" or "__proto__" is an unknown command.
  constructor(defaults: ComboLists, overrides: StoredOverrides = {}) {
    const overridden = new Map<string, string[]>();
    for (const [id, list] of Object.entries(overrides)) {
      const combos = storedCombos(list);
      if (Object.hasOwn(defaults, id) && combos) overridden.set(id, combos);
    }
    const claimed = new Set([...overridden.values()].flat());
    for (const [id, list] of Object.entries(defaults)) {
      const combos = overridden.get(id) ?? list.map(normalizeCombo).filter((c) => !claimed.has(c));
      this.byCmd.set(id, combos);
      for (const combo of combos) this.byCombo.set(combo, id);
    }
    for (const [id, combos] of this.byCmd) this.byCmd.set(id, combos.filter((combo) => this.byCombo.get(combo) === id));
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
