// Dialogs that ask for input: the one-line prompt and the form of several fields.

import { createEl } from './dom';
import { showDialog, type DialogButton } from './dialog';
import { editedText, shownText } from './shown_text';
import { translateText } from './translate';

export interface FormField {
  name: string;
  label: string;
  type: 'text' | 'password' | 'number' | 'checkbox' | 'select';
  value: string | number | boolean;
  options?: readonly { value: string; label: string }[];
  hint?: string;
  select?: 'base';
}

export type FormValues = Record<string, string | number | boolean>;
export type FormControl = HTMLInputElement | HTMLSelectElement;

export interface PromptOptions {
  password?: boolean;
  hint?: string;
  ok?: string;
  select?: 'base';
  typedAhead?: boolean; // as a dialog's
}

export interface FormOptions {
  ok?: string;
  onChange?: (values: FormValues, controls: Record<string, FormControl>) => void;
  extra?: HTMLElement;
  // What is wrong with the values, said in the form, which then stays open as it is; null when nothing is.
  problem?: (values: FormValues) => string | null;
}

// The confirm button answers with this marker, so an empty text is still a confirmed answer.
const CONFIRMED: unique symbol = Symbol('confirmed');

function confirmButtons(ok: string | undefined): DialogButton<typeof CONFIRMED | null>[] {
  return [
    { label: ok ?? translateText('OK'), value: CONFIRMED, primary: true },
    { label: translateText('Cancel'), value: null },
  ];
}

function inputEl(type: string, cls: string): HTMLInputElement {
  return createEl('input', { cls, attrs: { type, spellcheck: 'false', autocomplete: 'off' } });
}

// archive.tar.gz selects archive.tar; a name whose only dot leads (.profile) stays wholly selected.
function selectBaseName(input: HTMLInputElement): void {
  const dot = input.value.lastIndexOf('.');
  if (dot > 0) input.setSelectionRange(0, dot);
}

// A closed dialog keeps no password in its fields, whoever still holds them.
function forgetPasswords(controls: readonly FormControl[]): void {
  for (const control of controls) if (control instanceof HTMLInputElement && control.type === 'password') control.value = '';
}

function fieldRow(label: string, control: HTMLElement, hint: string | undefined): HTMLElement {
  return createEl(
    'label',
    { cls: 'frow' },
    createEl('span', { cls: 'lbl', text: label }),
    control,
    hint ? createEl('span', { cls: 'muted', text: hint }) : null,
  );
}

export async function promptBox(
  title: string,
  label: string,
  initial = '',
  options: PromptOptions = {},
): Promise<string | null> {
  const input = inputEl(options.password ? 'password' : 'text', 'input');
  // a name's undecodable bytes show as U+FFFD, and come back as they were
  input.value = options.password ? initial : shownText(initial);
  const dialog = showDialog(title, fieldRow(label, input, options.hint), {
    buttons: confirmButtons(options.ok),
    focus: () => input,
    typedAhead: options.typedAhead,
  });
  if (options.select === 'base') selectBaseName(input);
  const answer = (await dialog) === CONFIRMED ? (options.password ? input.value : editedText(initial, input.value)) : null;
  forgetPasswords([input]);
  return answer;
}

function controlFor(field: FormField): FormControl {
  if (field.type === 'select') {
    const select = createEl(
      'select',
      { cls: 'input' },
      (field.options ?? []).map((o) => createEl('option', { text: o.label, attrs: { value: o.value } })),
    );
    select.value = String(field.value);
    return select;
  }
  const input = inputEl(field.type, field.type === 'checkbox' ? 'chk' : 'input');
  if (field.type === 'checkbox') input.checked = field.value === true;
  else if (field.type === 'text') input.value = shownText(String(field.value));
  else input.value = String(field.value);
  return input;
}

function valueOf(field: FormField, control: FormControl): string | number | boolean {
  if (field.type === 'checkbox') return (control as HTMLInputElement).checked;
  if (field.type === 'number') return control.value === '' ? 0 : Number(control.value);
  if (field.type === 'text') return editedText(String(field.value), control.value);
  return control.value;
}

export async function formDialog(
  title: string,
  intro: string | null,
  fields: readonly FormField[],
  options: FormOptions = {},
): Promise<FormValues | null> {
  const controls: Record<string, FormControl> = {};
  const rows = fields.map((field) => {
    const control = controlFor(field);
    controls[field.name] = control;
    if (field.type === 'checkbox') {
      return createEl('label', { cls: 'row-chk' }, control, createEl('span', { text: field.label }));
    }
    return fieldRow(field.label, control, field.hint);
  });
  const values = (): FormValues => Object.fromEntries(fields.map((f) => [f.name, valueOf(f, controls[f.name])]));

  const problemLine = createEl('div', { cls: 'form-error', attrs: { role: 'alert' } });
  const form = createEl(
    'div',
    { cls: 'form' },
    intro !== null && createEl('p', { cls: 'muted intro', text: intro }),
    rows,
    options.extra,
    options.problem && problemLine,
  );
  const firstField = fields.find((f) => f.type === 'text') ?? fields[0];
  const first = firstField ? controls[firstField.name] : undefined;
  const accepts = () => {
    problemLine.textContent = options.problem?.(values()) ?? '';
    return problemLine.textContent === '';
  };
  const dialog = showDialog(title, form, { cls: 'wide-ish', buttons: confirmButtons(options.ok), focus: () => first, accepts });
  if (firstField?.select === 'base' && first instanceof HTMLInputElement) selectBaseName(first);

  if (options.onChange) {
    const notify = () => options.onChange?.(values(), controls);
    form.addEventListener('input', notify);
    form.addEventListener('change', notify);
    notify();
  }
  const answer = (await dialog) === CONFIRMED ? values() : null;
  forgetPasswords(Object.values(controls));
  return answer;
}
