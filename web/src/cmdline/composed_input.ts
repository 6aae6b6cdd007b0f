// Text that comes without a key of its own: an input method's composed text (Chinese and the other
// scripts typed through one), an on-screen keyboard, an emoji picker. Such text is written only into a
// focused text field, so the command line holds one, unseen, that keeps the main window's focus. What
// lands in it is handed on at once and the field is emptied; the text being composed is shown meanwhile.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

export interface ComposedText {
  // the finished text, on one line
  deliver(text: string): void;
  // the text being composed, "" when there is none
  preview(text: string): void;
}

// Keys are handled on the document and their typing never reaches the field, so only an input method's
// commit, or text inserted without a key, arrives here.
export function composedInput(target: ComposedText): HTMLTextAreaElement {
  const field = createEl('textarea', {
    cls: 'cmd-input',
    attrs: { rows: '1', spellcheck: 'false', autocomplete: 'off', autocapitalize: 'off', 'aria-label': translateText('Command line') },
  });
  const take = () => {
    const text = field.value.replace(/[\r\n]+/g, ' ');
    field.value = '';
    if (text !== '') target.deliver(text);
  };
  field.addEventListener('compositionupdate', (event) => target.preview(event.data));
  field.addEventListener('compositionend', () => {
    target.preview('');
    take();
  });
  // While composing the field holds the unfinished text, which must stay for the input method. The
  // field's own undo and redo would bring back text already handed on: that is thrown away.
  field.addEventListener('input', (event) => {
    const input = event as InputEvent;
    if (input.isComposing) return;
    if (input.inputType.startsWith('insert')) take();
    else field.value = '';
  });
  return field;
}

// The main window's focus rests in the field, where an input method can write: whatever else inside
// `root` takes the focus (the root itself, a panel's list) hands it back. Dialogs, the viewer and the
// menu live outside `root` and keep theirs.
export function keepFocusIn(root: HTMLElement, field: HTMLTextAreaElement): void {
  root.addEventListener('focusin', (event) => {
    if (event.target !== field) field.focus({ preventScroll: true });
  });
}
