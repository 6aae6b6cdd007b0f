// The fields of the multi-rename dialog: the name and extension masks with their token buttons, search
// and replace, the case choice and the counter. Reads the settings from the fields and fills them in.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';
import type { CaseMode, RenameSettings } from './settings';

// A token button: what it shows, its word, its tooltip and what it inserts (a function asks first).
interface TokenButton {
  token: string;
  word: string;
  tip?: string;
  insert: string | 'range';
}

const NAME_TOKENS: readonly TokenButton[] = [
  { token: '[N]', word: 'Name', insert: '[N]' },
  { token: '[N#-#]', word: 'Range', tip: 'Part of the name', insert: 'range' },
  { token: '[C]', word: 'Counter', insert: '[C]' },
  { token: '[YMD]', word: 'Date', tip: 'File date', insert: '[Y]-[M]-[D]' },
  { token: '[hms]', word: 'Time', tip: 'File time', insert: '[h]-[n]-[s]' },
  { token: '[P]', word: 'Folder', tip: 'Name of the folder', insert: '[P]' },
];

const EXT_TOKENS: readonly TokenButton[] = [
  { token: '[E]', word: 'Ext.', insert: '[E]' },
  { token: '[E#-#]', word: 'Range', insert: 'range' },
  { token: '[C]', word: 'Counter', insert: '[C]' },
];

const CASE_MODES: readonly [CaseMode, string][] = [
  ['unchanged', 'Unchanged'],
  ['lower', 'lowercase'],
  ['upper', 'UPPERCASE'],
  ['first', 'First letter uppercase'],
  ['words', 'First Letter Of Each Word Uppercase'],
];

// The short check-box labels are the same in every language.
const FLAGS: readonly [keyof Pick<RenameSettings, 'caseSensitive' | 'once' | 'inExt' | 'regex'>, string, string][] = [
  ['caseSensitive', '^', 'Case-sensitive'],
  ['once', '1x', 'Replace the first match only'],
  ['inExt', '[E]', 'Search and replace in the extension too'],
  ['regex', 'RegEx', 'Regular expression ($1 ... in the replacement)'],
];

// Asks which characters a Range button inserts: the part letter gives N or E.
export type RangeAsker = (part: 'N' | 'E') => Promise<string | null>;

function textField(cls: string): HTMLInputElement {
  return createEl('input', { cls, attrs: { type: 'text', spellcheck: 'false', autocomplete: 'off' } });
}

function numberField(min: number): HTMLInputElement {
  return createEl('input', { cls: 'input mr-num', attrs: { type: 'number', min: String(min) } });
}

function labelled(label: string, control: HTMLElement): HTMLElement {
  return createEl('label', { cls: 'mr-row' }, createEl('span', { cls: 'lbl', text: translateText(label) }), control);
}

function group(legend: string, ...children: HTMLElement[]): HTMLElement {
  return createEl('fieldset', { cls: 'mr-group' }, createEl('legend', { text: translateText(legend) }), ...children);
}

// Puts the text where the selection is and the caret after it.
export function insertAtCaret(field: HTMLInputElement, text: string): void {
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  field.value = field.value.slice(0, start) + text + field.value.slice(end);
  field.focus();
  field.setSelectionRange(start + text.length, start + text.length);
}

export class RenameForm {
  readonly mask = textField('input mono');
  readonly extMask = textField('input mono');
  readonly search = textField('input');
  readonly replace = textField('input');
  readonly flags = Object.fromEntries(FLAGS.map(([key]) => [key, createEl('input', { cls: 'chk', attrs: { type: 'checkbox' } })])) as Record<
    (typeof FLAGS)[number][0],
    HTMLInputElement
  >;
  readonly caseMode = createEl('select', { cls: 'input' }, CASE_MODES.map(([mode, label]) => createEl('option', { text: translateText(label), attrs: { value: mode } })));
  readonly start = numberField(0);
  readonly step = numberField(1);
  readonly digits = numberField(1);
  readonly el: HTMLElement;

  constructor(askRange: RangeAsker, changed: () => void) {
    const tokens = (field: HTMLInputElement, buttons: readonly TokenButton[], part: 'N' | 'E') =>
      createEl(
        'div',
        { cls: 'mr-tokens' },
        buttons.map((b) =>
          createEl(
            'button',
            {
              cls: 'btn mr-token',
              attrs: { type: 'button', ...(b.tip ? { title: translateText(b.tip) } : {}) },
              on: { click: () => void this.insertToken(field, b, part, askRange, changed) },
            },
            createEl('code', { text: b.token }),
            ' ' + translateText(b.word),
          ),
        ),
      );
    const flagBoxes = createEl(
      'div',
      { cls: 'mr-flags' },
      FLAGS.map(([key, label, tip]) => createEl('label', { cls: 'row-chk', attrs: { title: translateText(tip) } }, this.flags[key], createEl('span', { text: label }))),
    );
    this.el = createEl(
      'div',
      { cls: 'mr-groups' },
      group('Rename mask: file name', this.mask, tokens(this.mask, NAME_TOKENS, 'N')),
      group('Extension', this.extMask, tokens(this.extMask, EXT_TOKENS, 'E')),
      group('Search & Replace', labelled('Search for:', this.search), labelled('Replace with:', this.replace), flagBoxes, labelled('Upper/lowercase:', this.caseMode)),
      group('Define counter [C]', labelled('Start at:', this.start), labelled('Step by:', this.step), labelled('Digits:', this.digits)),
    );
    this.el.addEventListener('input', changed);
    this.el.addEventListener('change', changed);
  }

  private async insertToken(field: HTMLInputElement, button: TokenButton, part: 'N' | 'E', askRange: RangeAsker, changed: () => void): Promise<void> {
    // the question takes the focus away and with it the selection: keep it for the insert
    const [start, end] = [field.selectionStart, field.selectionEnd];
    const text = button.insert === 'range' ? await askRange(part) : button.insert;
    field.focus();
    if (start !== null && end !== null) field.setSelectionRange(start, end);
    if (text === null) return;
    insertAtCaret(field, text);
    changed();
  }

  read(): RenameSettings {
    const number = (field: HTMLInputElement) => (field.value.trim() === '' ? null : Math.trunc(Number(field.value)) || 0);
    const step = number(this.step);
    return {
      mask: this.mask.value,
      extMask: this.extMask.value,
      search: this.search.value,
      replace: this.replace.value,
      caseSensitive: this.flags.caseSensitive.checked,
      once: this.flags.once.checked,
      inExt: this.flags.inExt.checked,
      regex: this.flags.regex.checked,
      caseMode: this.caseMode.value as CaseMode,
      start: Math.max(0, number(this.start) ?? 0),
      step: step === null || step === 0 ? 1 : step,
      digits: Math.min(12, Math.max(1, number(this.digits) ?? 1)),
    };
  }

  fill(settings: RenameSettings): void {
    this.mask.value = settings.mask;
    this.extMask.value = settings.extMask;
    this.search.value = settings.search;
    this.replace.value = settings.replace;
    for (const [key] of FLAGS) this.flags[key].checked = settings[key];
    this.caseMode.value = settings.caseMode;
    this.start.value = String(settings.start);
    this.step.value = String(settings.step);
    this.digits.value = String(settings.digits);
  }
}
