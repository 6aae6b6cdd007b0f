// Reading the key map editor's text: the overrides it asks for, as the setting `keymap` stores them. Every
// combo must be a key, and a key does one thing: a key the user gives to one command moves there from a
// command whose list the user left as it was (which the save then says); given to two edited lists, or
// not a key at all, the text is refused with the reason.

import type { KeyBindings } from './key_bindings';
import { isKeyCombo, Keymap, normalizeCombo, type ComboLists } from './keys';
import { translateText } from '../ui/translate';

export interface KeymapEdit {
  overrides: ComboLists;
  // one sentence per key that moved to another command
  moves: string[];
}

// The lists the text writes, by id; throws with the text the user sees on the first fault.
function writtenLists(text: string, bindings: KeyBindings): Map<string, string[]> {
  const parsed: unknown = JSON.parse(text);
  // Any other JSON value would store nothing and silently drop every override.
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    throw new Error(translateText('The shortcuts must be one JSON object.'));
  }
  const written = new Map<string, string[]>();
  for (const [id, list] of Object.entries(parsed)) {
    if (!bindings.has(id)) throw new Error(translateText('Unknown command "{id}"', { id }));
    if (!Array.isArray(list)) throw new Error(translateText('"{id}" must be a list', { id }));
    const combos = list.map(String);
    const bogus = combos.find((combo) => !isKeyCombo(combo));
    if (bogus !== undefined) throw new Error(translateText('"{combo}" of "{command}" is not a key.', { combo: bogus, command: bindings.title(id) }));
    written.set(id, combos);
  }
  return written;
}

const sameList = (a: readonly string[], b: readonly string[]) => JSON.stringify(a) === JSON.stringify(b);

export function readKeymapText(text: string, bindings: KeyBindings): KeymapEdit {
  const written = writtenLists(text, bindings);
  const defaults = new Keymap(bindings.defaults());
  const shown = bindings.all();
  // What each command would hold: its written list, or its defaults when the text leaves it out.
  const holds = (id: string) => (written.get(id) ?? defaults.keysFor(id)).map(normalizeCombo);
  const edited = (id: string) => !sameList(holds(id), shown[id] ?? []);
  const holders = new Map<string, string[]>();
  for (const { id } of bindings.commands) {
    for (const combo of new Set(holds(id))) holders.set(combo, [...(holders.get(combo) ?? []), id]);
  }
  const moves: string[] = [];
  for (const [combo, ids] of holders) {
    if (ids.length < 2) continue;
    const takers = ids.filter(edited);
    if (takers.length !== 1) {
      throw new Error(translateText('{combo} is given to both "{first}" and "{second}".', { combo, first: bindings.title(ids[0]), second: bindings.title(ids[1]) }));
    }
    for (const id of ids.filter((id) => id !== takers[0])) {
      // a command left out of the text keeps no override: the taker's claims the key from its defaults
      const list = written.get(id);
      if (list) written.set(id, list.filter((c) => normalizeCombo(c) !== combo));
      moves.push(translateText('{combo} now runs "{command}" instead of "{other}".', { combo, command: bindings.title(takers[0]), other: bindings.title(id) }));
    }
  }
  const overrides = [...written].filter(([id, list]) => !sameList(list, defaults.keysFor(id)));
  return { overrides: Object.fromEntries(overrides), moves };
}
