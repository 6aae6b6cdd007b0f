// The key map editor: what a save stores for each kind of edited text, and the dialog's three ways out.
import { beforeEach, describe, expect, it } from 'vitest';
import type { CommandRow } from '../src/commands/command';
import { commandTable } from '../src/commands/table';
import { keymapEditor } from '../src/menus/keymap_editor';
import { readKeymapText } from '../src/menus/keymap_text';
import { FakeContext } from './support/fake_context';
import { resetPage } from './support/keys';

const rows: readonly CommandRow[] = commandTable;

let ctx: FakeContext;

beforeEach(() => {
  resetPage();
  ctx = new FakeContext(rows);
});

// The editor's text as it opens, edited by a function of the parsed object.
function edited(change: (map: Record<string, unknown>) => void = () => {}): string {
  const map: Record<string, unknown> = JSON.parse(JSON.stringify(ctx.keyBindings.all()));
  change(map);
  return JSON.stringify(map, null, 2);
}

describe('saving the edited text', () => {
  it.each<[string, Record<string, string[]>, () => string, Record<string, unknown>]>([
    ['unchanged, with nothing stored, stores {}', {}, () => edited(), {}],
    ['unchanged after copy took F6 stores move without keys too', { copy: ['F6'] }, () => edited(), { copy: ['F6'], move: [] }],
    ['a removed entry gets its defaults back', { copy: ['F6'] }, () => edited((m) => delete m.copy), { move: [] }],
    ['"f5" counts as a change and is stored as written', {}, () => edited((m) => (m.copy = ['f5'])), { copy: ['f5'] }],
    ['a number is stored as text', {}, () => edited((m) => (m.copy = [5, 'F5'])), { copy: ['5', 'F5'] }],
    ['only the entries written count', { copy: ['F6'] }, () => '{"help": ["F1", "Ctrl+F1"]}', { help: ['F1', 'Ctrl+F1'] }],
  ])('%s', (_, stored, text, expected) => {
    ctx.keyBindings.store(stored);
    expect(readKeymapText(text(), ctx.keyBindings).overrides).toEqual(expected);
  });

  it.each([
    ['an id not in the table', '{"copy": ["F5"], "nothing": ["F2"]}', 'Unknown command "nothing"'],
    ['a prototype name', '{"toString": []}', 'Unknown command "toString"'],
    ['the prototype itself', '{"__proto__": {"copy": ["F9"]}}', 'Unknown command "__proto__"'],
    ['a value that is not a list', '{"copy": "F5"}', '"copy" must be a list'],
    ['a list instead of the object', '[["F5"]]', 'The shortcuts must be one JSON object.'],
    ['a number instead of the object', '5', 'The shortcuts must be one JSON object.'],
    ['null', 'null', 'The shortcuts must be one JSON object.'],
  ])('refuses %s', (_, text, message) => {
    expect(() => readKeymapText(text, ctx.keyBindings)).toThrow(message);
  });

  it.each([
    ['a key that is not a key', 'Ctrl+Bogus'],
    ['a word that is no modifier', 'Ctlr+S'],
    ['Shift with a digit alone, which types what the layout puts there', 'Shift+1'],
    ['Ctrl with a letter no key gives in small letters (French é gives Ctrl+2)', 'Ctrl+é'],
    ['Ctrl with a sign no key types', 'Ctrl+☃'],
    ['a sign no key types', '☃'],
    ['nothing', ''],
    ['a modifier alone', 'Ctrl+'],
  ])('refuses %s, naming the combo and its command', (_, combo) => {
    const text = edited((m) => (m.copy = ['F5', combo]));
    expect(() => readKeymapText(text, ctx.keyBindings)).toThrow(`"${combo}" of "Copy to other panel" is not a key.`);
  });

  it.each([
    ['a plain letter, as the typed letter', 'q', 'q'],
    ['Shift with a letter, as the capital it types', 'Shift+A', 'A'],
    ['German Ctrl+ß, which has no capital', 'Ctrl+ß', 'Ctrl+ß'],
    ['a letter beside the letter keys in capitals (Swiss Ctrl+É, Russian Ctrl+Ж)', 'Ctrl+Ж', 'Ctrl+Ж'],
    ['a sign of a keyboard key', 'Alt+§', 'Alt+§'],
  ])('takes %s', (_, combo, key) => {
    const overrides = readKeymapText(edited((m) => (m.refresh = [combo])), ctx.keyBindings).overrides;
    ctx.keyBindings.store(overrides);
    expect([overrides.refresh, ctx.keyBindings.commandFor(key)]).toEqual([[combo], 'refresh']);
  });

  it('takes every default key of the table as a key', () => {
    expect(readKeymapText(JSON.stringify(Object.fromEntries(rows.map((r) => [r.id, r.keys]))), ctx.keyBindings)).toEqual({ overrides: {}, moves: [] });
  });

  it('moves a key given to one command from the command that held it, and says so', () => {
    expect(readKeymapText(edited((m) => (m.view = ['F3', 'F7'])), ctx.keyBindings)).toEqual({
      overrides: { view: ['F3', 'F7'], mkdir: [] },
      moves: ['F7 now runs "View file / folder size" instead of "New folder".'],
    });
    ctx.keyBindings.store({ view: ['F3', 'F7'], mkdir: [] });
    expect(readKeymapText(edited((m) => (m.mkdir = ['F7'])), ctx.keyBindings)).toEqual({
      overrides: {},
      moves: ['F7 now runs "New folder" instead of "View file / folder size".'],
    });
  });

  it('refuses a key that two edited lists both take, naming both commands', () => {
    const text = edited((m) => {
      m.view = ['F3', 'F7'];
      m.edit = ['F4', 'f7'];
    });
    expect(() => readKeymapText(text, ctx.keyBindings)).toThrow('F7 is given to both "View file / folder size" and "Edit file".');
  });

  it('stores "f5" as written and the key map acts on F5', () => {
    ctx.keyBindings.store(readKeymapText('{"copy": ["f5"]}', ctx.keyBindings).overrides);
    expect([ctx.settings.get('keymap', null), ctx.keyBindings.commandFor('F5'), ctx.keyBindings.keysFor('copy')]).toEqual([{ copy: ['f5'] }, 'copy', ['F5']]);
  });
});

describe('the editor dialog', () => {
  const area = () => document.querySelector<HTMLTextAreaElement>('.keymap-ta')!;
  const button = (label: string) => [...document.querySelectorAll<HTMLButtonElement>('.dlg-btns button')].find((b) => b.textContent === label)!;

  it('shows the whole key map in table order with the focus in the text', async () => {
    ctx.keyBindings.store({ copy: ['F6'] });
    const done = keymapEditor(ctx);
    const shown = JSON.parse(area().value);
    expect(Object.keys(shown)).toEqual(rows.map((r) => r.id));
    expect([shown.copy, shown.move, shown.about]).toEqual([['F6'], [], []]);
    expect(area().value).toContain('\n  "copy": [\n    "F6"\n  ],');
    expect(document.activeElement).toBe(area());
    button('Cancel').click();
    await done;
    expect([ctx.settings.get('keymap', null), ctx.toasts]).toEqual([{ copy: ['F6'] }, []]);
  });

  it('saves, rebuilding the key map', async () => {
    const done = keymapEditor(ctx);
    area().value = '{"view.hidden": ["F6"]}';
    button('Save').click();
    await done;
    expect([ctx.settings.get('keymap', null), ctx.keyBindings.commandFor('F6'), ctx.keyBindings.commandFor('Ctrl+H'), ctx.toasts]).toEqual([
      { 'view.hidden': ['F6'] }, 'view.hidden', undefined, [['Shortcuts saved. F6 now runs "Show / hide hidden files" instead of "Move to other panel".', 'info']],
    ]);
  });

  it('a failed save stores nothing and keeps the editor open with the text as typed, saying why', async () => {
    ctx.keyBindings.store({ copy: ['F6'] });
    const done = keymapEditor(ctx);
    const problem = () => document.querySelector('.form-error')?.textContent;
    area().value = '{"copy": ["F7"], "nothing": []}';
    button('Save').click();
    expect(problem()).toBe('Could not save shortcuts: Unknown command "nothing"');
    area().value = '{"copy": ';
    button('Save').click();
    expect(problem()).toMatch(/^Could not save shortcuts: .*JSON/);
    expect([area().isConnected, area().value, document.activeElement]).toEqual([true, '{"copy": ', area()]);
    expect([ctx.settings.get('keymap', null), ctx.keyBindings.commandFor('F6'), ctx.toasts]).toEqual([{ copy: ['F6'] }, 'copy', []]);
    area().value = '{"copy": ["F7"]}';
    button('Save').click();
    await done;
    expect([ctx.settings.get('keymap', null), ctx.toasts]).toEqual([{ copy: ['F7'] }, [['Shortcuts saved. F7 now runs "Copy to other panel" instead of "New folder".', 'info']]]);
  });

  it('Reset to defaults removes every override', async () => {
    ctx.keyBindings.store({ copy: ['F6'] });
    const done = keymapEditor(ctx);
    button('Reset to defaults').click();
    await done;
    expect([ctx.settings.get('keymap', null), ctx.keyBindings.keysFor('move'), ctx.toasts]).toEqual([{}, ['F6'], [['Shortcuts reset to defaults.', 'info']]]);
  });
});
