// The key map editor: the whole current key map as editable JSON text. Saving stores only the
// commands whose lists, as written, differ from their defaults (keymap_text.ts); combos are typed as
// text and normalized only when the key map is built. A failed save stores nothing and keeps the editor
// open with the text as typed, saying why; a save that moved keys between commands says which.

import { readKeymapText, type KeymapEdit } from './keymap_text';
import { showDialog } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { errorText } from '../ui/errors';
import { translateText } from '../ui/translate';
import type { MenusContext } from './menus_context';

// The caret goes back into the text, at the fault when the parser names its place.
function showPlace(area: HTMLTextAreaElement, error: unknown): void {
  const at = error instanceof SyntaxError ? /\bposition (\d+)/.exec(error.message) : null;
  area.focus();
  if (at) area.setSelectionRange(Number(at[1]), Number(at[1]));
}

export async function keymapEditor(ctx: MenusContext): Promise<void> {
  const bindings = ctx.keyBindings;
  const area = createEl('textarea', { cls: 'ed-ta keymap-ta', attrs: { spellcheck: 'false', rows: '20' } });
  area.value = JSON.stringify(bindings.all(), null, 2);
  // the caret at the start, so the text opens at its top
  area.setSelectionRange(0, 0);
  const hint = translateText(
    'Each command id maps to a list of key combos, e.g. "copy": ["F5", "Ctrl+Shift+C"]. Remove a command to restore its default. Tab moves to the buttons.',
  );
  const problem = createEl('div', { cls: 'form-error', attrs: { role: 'alert' } });
  const body = createEl('div', { cls: 'form' }, createEl('div', { cls: 'muted', text: hint }), area, problem);
  let edit: KeymapEdit = { overrides: {}, moves: [] };
  const readable = (): boolean => {
    try {
      edit = readKeymapText(area.value, bindings);
      return true;
    } catch (error) {
      problem.textContent = translateText('Could not save shortcuts: {err}', { err: errorText(error) });
      showPlace(area, error);
      return false;
    }
  };
  const choice = await showDialog(translateText('Edit keyboard shortcuts'), body, {
    cls: 'wide',
    focus: () => area,
    accepts: (value) => value !== 'save' || readable(),
    buttons: [
      { label: translateText('Save'), value: 'save', primary: true },
      { label: translateText('Reset to defaults'), value: 'reset', danger: true },
      { label: translateText('Cancel'), value: null },
    ],
  });
  if (choice === 'reset') {
    bindings.store({});
    ctx.toast(translateText('Shortcuts reset to defaults.'));
  } else if (choice === 'save') {
    bindings.store(edit.overrides);
    ctx.toast([translateText('Shortcuts saved.'), ...edit.moves].join(' '));
  }
}
