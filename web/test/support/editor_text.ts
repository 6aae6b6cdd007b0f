// The editor as a test sees it: the text it draws (a short text is drawn whole) and typing into it.

export function editorText(): string | null {
  if (!document.querySelector('.ed-ta')) return null;
  return Array.from(document.querySelectorAll('.ed-line'), (line) => line.textContent).join('\n');
}

// As the browser delivers typed text: the focused field takes it, then an input event.
export function typeInEditor(typed: string): void {
  const field = document.querySelector<HTMLTextAreaElement>('.ed-input')!;
  field.value = typed;
  field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: typed }));
}
