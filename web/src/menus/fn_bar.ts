// The function-key bar: ten fixed buttons, F1 to F10. It does not follow the key map: a button keeps
// its key name and its command when the user binds that command to other keys.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

export const fnKeyTable: readonly { key: string; label: string; command: string }[] = [
  { key: 'F1', label: 'Help', command: 'help' },
  { key: 'F2', label: 'Refresh', command: 'refresh' },
  { key: 'F3', label: 'View', command: 'view' },
  { key: 'F4', label: 'Edit', command: 'edit' },
  { key: 'F5', label: 'Copy', command: 'copy' },
  { key: 'F6', label: 'Move', command: 'move' },
  { key: 'F7', label: 'New folder', command: 'mkdir' },
  { key: 'F8', label: 'Delete', command: 'delete' },
  { key: 'F9', label: 'Menu', command: 'menu' },
  { key: 'F10', label: 'Skins', command: 'skin' },
];

// A button whose command is not in the table (yet) is shown disabled: the bar keeps its ten places.
export function buildFnBar(bar: HTMLElement, exec: (id: string) => Promise<void>, has: (id: string) => boolean): void {
  bar.replaceChildren(
    ...fnKeyTable.map(({ key, label, command }) => {
      const button = createEl(
        'button',
        {
          cls: 'fn',
          attrs: { type: 'button', tabindex: '-1' },
          on: { mousedown: (event) => event.preventDefault(), click: () => void exec(command) },
        },
        createEl('b', { text: key }),
        createEl('span', { text: translateText(label) }),
      );
      button.disabled = !has(command);
      return button;
    }),
  );
}
