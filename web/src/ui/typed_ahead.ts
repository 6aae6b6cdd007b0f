// Keys the page held while it could not take them, handed on later to whatever has the keyboard then: a copy
// of each press goes to the focused element, carrying the moment the user pressed it, and its text is typed
// there as the browser types the text of a key it delivers itself, unless a handler took the key.

// the moment of each handed-on copy's press, on the clock of event times
const pressTimes = new WeakMap<Event, number>();

// When the user pressed the key: for a handed-on copy that of the press it stands for.
export function pressedAt(event: KeyboardEvent): number {
  return pressTimes.get(event) ?? event.timeStamp;
}

export function isHandedOn(event: Event): boolean {
  return pressTimes.has(event);
}

function typesInto(el: Element | null): el is HTMLInputElement | HTMLTextAreaElement {
  return el instanceof HTMLTextAreaElement || (el instanceof HTMLInputElement && typeof el.selectionStart === 'number');
}

// The edit the browser makes for a key in a text field: its character in place of the selection, or the
// character before or after the caret (or the selection) removed. Other keys have nothing to type.
function typeKey(field: HTMLInputElement | HTMLTextAreaElement, event: KeyboardEvent): void {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  const chars = [...event.key];
  let edit: { text: string; from: number; to: number; inputType: string };
  if (chars.length === 1) {
    edit = { text: event.key, from: start, to: end, inputType: 'insertText' };
  } else if (event.key === 'Backspace') {
    const before = start === end ? [...field.value.slice(0, start)].at(-1)?.length ?? 0 : 0;
    edit = { text: '', from: start - before, to: end, inputType: 'deleteContentBackward' };
  } else if (event.key === 'Delete') {
    const after = start === end ? [...field.value.slice(end)][0]?.length ?? 0 : 0;
    edit = { text: '', from: start, to: end + after, inputType: 'deleteContentForward' };
  } else {
    return;
  }
  field.setRangeText(edit.text, edit.from, edit.to, 'end');
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: edit.inputType, data: edit.text || null }));
}

export function handOn(event: KeyboardEvent): void {
  const focused = document.activeElement ?? document.body;
  const { key, code, location, ctrlKey, altKey, shiftKey, metaKey, repeat } = event;
  const copy = new KeyboardEvent('keydown', { key, code, location, ctrlKey, altKey, shiftKey, metaKey, repeat, bubbles: true, cancelable: true, composed: true });
  pressTimes.set(copy, pressedAt(event));
  focused.dispatchEvent(copy);
  if (!copy.defaultPrevented && document.activeElement === focused && typesInto(focused)) typeKey(focused, copy);
}
