// The function-key bar: ten buttons, F1 to F10, each showing what its key does in the key map in use: the
// short label of the command bound to the key (its title where it has none), and a click runs that command.
// A key bound to nothing shows its name alone, disabled.

import type { KeyBindings } from './key_bindings';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

export const fnKeys: readonly string[] = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10'];

// Labels short enough for the bar, by command id.
const SHORT_LABELS: ReadonlyMap<string, string> = new Map([
  ['help', 'Help'],
  ['refresh', 'Refresh'],
  ['view', 'View'],
  ['edit', 'Edit'],
  ['copy', 'Copy'],
  ['move', 'Move'],
  ['mkdir', 'New folder'],
  ['delete', 'Delete'],
  ['menu', 'Menu'],
  ['skin', 'Skins'],
]);

function label(bindings: KeyBindings, id: string): string {
  const short = SHORT_LABELS.get(id);
  return short === undefined ? bindings.title(id) : translateText(short);
}

function fnButton(key: string, exec: (id: string) => Promise<void>, bindings: KeyBindings): HTMLButtonElement {
  const id = bindings.commandFor(key);
  const button = createEl(
    'button',
    {
      cls: 'fn',
      attrs: { type: 'button', tabindex: '-1' },
      on: { mousedown: (event) => event.preventDefault(), click: () => void (id !== undefined && exec(id)) },
    },
    createEl('b', { text: key }),
    createEl('span', { text: id === undefined ? '' : label(bindings, id) }),
  );
  button.disabled = id === undefined;
  return button;
}

// F1 to F5 and F6 to F10 in two halves: a bar without room for every label whole shows them in two rows
// rather than cutting labels.
export function buildFnBar(bar: HTMLElement, exec: (id: string) => Promise<void>, bindings: KeyBindings): void {
  const half = (keys: readonly string[]) => createEl('div', { cls: 'fn-half' }, keys.map((key) => fnButton(key, exec, bindings)));
  bar.replaceChildren(half(fnKeys.slice(0, 5)), half(fnKeys.slice(5)));
}
