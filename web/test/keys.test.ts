// Combos from key events, written combos, and the key map with user overrides.
import { describe, expect, it } from 'vitest';
import { Keymap, normalizeCombo } from '../src/menus/keys';
import { comboFromEvent } from '../src/ui/key_combo';
import { LAYOUTS, type ShortcutLetter } from './support/layouts';

type Init = KeyboardEventInit & { modifierAltGraph?: boolean };

describe('comboFromEvent', () => {
  it.each<[string, Init, string]>([
    ['a modifier alone', { key: 'Control', code: 'ControlLeft', ctrlKey: true }, ''],
    ['a dead key', { key: 'Dead', code: 'BracketLeft' }, ''],
    ['a plain letter is typed', { key: 'a', code: 'KeyA' }, 'a'],
    ['Shift only changes the character', { key: 'A', code: 'KeyA', shiftKey: true }, 'A'],
    ['Shift with a named key', { key: 'F1', code: 'F1', shiftKey: true }, 'Shift+F1'],
    ['a function key', { key: 'F5', code: 'F5' }, 'F5'],
    ['the space bar is never a typed blank', { key: ' ', code: 'Space' }, 'Space'],
    ['Shift with the space bar', { key: ' ', code: 'Space', shiftKey: true }, 'Shift+Space'],
    ['Escape', { key: 'Escape', code: 'Escape' }, 'Esc'],
    ['arrows', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, 'Alt+Left'],
    ['Ctrl+Shift with a Cyrillic layout names the physical key', { key: 'Д', code: 'KeyL', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+L'],
    ['Alt with a Greek layout', { key: 'χ', code: 'KeyX', altKey: true }, 'Alt+X'],
    ['Ctrl with a main-block digit', { key: 'à', code: 'Digit0', ctrlKey: true }, 'Ctrl+0'],
    ['Meta counts as Ctrl', { key: 'c', code: 'KeyC', metaKey: true }, 'Ctrl+C'],
    ['Ctrl with a punctuation key', { key: '=', code: 'Equal', ctrlKey: true }, 'Ctrl+='],
    ['Ctrl+Shift with plus', { key: '+', code: 'Equal', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift++'],
    ['the pad add key', { key: '+', code: 'NumpadAdd' }, 'Num+'],
    ['Ctrl with the pad subtract key', { key: '-', code: 'NumpadSubtract', ctrlKey: true }, 'Ctrl+Num-'],
    ['Alt with the pad add key', { key: '+', code: 'NumpadAdd', altKey: true }, 'Alt+Num+'],
    ['the pad multiply key', { key: '*', code: 'NumpadMultiply' }, 'Num*'],
    ['AltGr types its character', { key: '@', code: 'KeyQ', ctrlKey: true, altKey: true, modifierAltGraph: true }, '@'],
    ['Ctrl with backslash', { key: '\\', code: 'Backslash', ctrlKey: true }, 'Ctrl+\\'],
    ['Ctrl+Alt+Shift order', { key: 'Enter', code: 'Enter', shiftKey: true, altKey: true, ctrlKey: true }, 'Ctrl+Alt+Shift+Enter'],
  ])('%s', (_, init, combo) => {
    expect(comboFromEvent(new KeyboardEvent('keydown', init))).toBe(combo);
  });
});

describe('Ctrl and Alt with a letter on five layouts: the typed Latin letter, else the key in its US place', () => {
  const letters: ShortcutLetter[] = ['Z', 'Y', 'A', 'S', 'R', 'M'];
  it.each(Object.entries(LAYOUTS))('%s', (_, layout) => {
    const combos = letters.flatMap((letter) => {
      const { key, code } = layout[letter];
      return [
        comboFromEvent(new KeyboardEvent('keydown', { key, code, ctrlKey: true })),
        comboFromEvent(new KeyboardEvent('keydown', { key: key.toUpperCase(), code, ctrlKey: true, shiftKey: true })),
        comboFromEvent(new KeyboardEvent('keydown', { key, code, altKey: true })),
      ];
    });
    expect(combos).toEqual(letters.flatMap((letter) => [`Ctrl+${letter}`, `Ctrl+Shift+${letter}`, `Alt+${letter}`]));
  });

  it('a key that types no letter or digit is named by its US place: French Ctrl with the 2 key, Greek with the Q key', () => {
    expect([
      comboFromEvent(new KeyboardEvent('keydown', { key: 'é', code: 'Digit2', ctrlKey: true })),
      comboFromEvent(new KeyboardEvent('keydown', { key: ';', code: 'KeyQ', ctrlKey: true })),
      comboFromEvent(new KeyboardEvent('keydown', { key: 'ж', code: 'Semicolon', ctrlKey: true })),
    ]).toEqual(['Ctrl+2', 'Ctrl+Q', 'Ctrl+Ж']);
  });
});

// Ctrl with the keys of the digit row and of the punctuation the zoom shortcuts name, as each layout delivers
// them: `key` what the layout types there (with Shift where it is held), `code` the key's US place.
describe('Ctrl with the digit row and the zoom punctuation on five layouts: the punctuation a shortcut names holds, other keys keep their places', () => {
  const press = (key: string, code: string, shiftKey = false) => comboFromEvent(new KeyboardEvent('keydown', { key, code, shiftKey, ctrlKey: true }));
  it.each<[string, [string, string, boolean?][], string[]]>([
    ['US', [['-', 'Minus'], ['_', 'Minus', true], ['=', 'Equal'], ['+', 'Equal', true], ['0', 'Digit0'], [')', 'Digit0', true], ['6', 'Digit6']],
      ['Ctrl+-', 'Ctrl+Shift+_', 'Ctrl+=', 'Ctrl+Shift++', 'Ctrl+0', 'Ctrl+Shift+0', 'Ctrl+6']],
    ['German', [['-', 'Slash'], ['+', 'BracketRight'], ['0', 'Digit0'], ['=', 'Digit0', true], ['ß', 'Minus'], ['ü', 'BracketLeft']],
      ['Ctrl+-', 'Ctrl++', 'Ctrl+0', 'Ctrl+Shift+=', 'Ctrl+ß', 'Ctrl+Ü']],
    ['French', [['-', 'Digit6'], ['=', 'Equal'], ['+', 'Equal', true], ['à', 'Digit0'], ['0', 'Digit0', true], ['&', 'Digit1'], ['é', 'Digit2'], ['_', 'Digit8']],
      ['Ctrl+-', 'Ctrl+=', 'Ctrl+Shift++', 'Ctrl+0', 'Ctrl+Shift+0', 'Ctrl+1', 'Ctrl+2', 'Ctrl+8']],
    ['Czech', [['+', 'Digit1'], ['ě', 'Digit2'], ['=', 'Minus'], ['-', 'Slash'], ['é', 'Digit0'], ['0', 'Digit0', true]],
      ['Ctrl++', 'Ctrl+2', 'Ctrl+=', 'Ctrl+-', 'Ctrl+0', 'Ctrl+Shift+0']],
    ['Russian', [['-', 'Minus'], ['=', 'Equal'], ['0', 'Digit0'], ['ж', 'Semicolon']], ['Ctrl+-', 'Ctrl+=', 'Ctrl+0', 'Ctrl+Ж']],
  ])('%s', (_, keys, combos) => {
    expect(keys.map(([key, code, shift]) => press(key, code, shift))).toEqual(combos);
  });

  it('French: the "-" key zooms out and the à key resets the zoom, as "-" and 0 do on US', () => {
    const map = new Keymap({ 'zoom.out': ['Ctrl+-', 'Ctrl+Shift+_'], 'zoom.reset': ['Ctrl+0'], 'zoom.in': ['Ctrl+=', 'Ctrl++'] });
    expect([press('-', 'Digit6'), press('à', 'Digit0'), press('=', 'Equal'), press('+', 'Digit1')].map((combo) => map.commandFor(combo))).toEqual([
      'zoom.out', 'zoom.reset', 'zoom.in', 'zoom.in',
    ]);
  });
});

describe('normalizeCombo', () => {
  it.each([
    ['ctrl+shift+k', 'Ctrl+Shift+K'],
    ['Shift+Ctrl+K', 'Ctrl+Shift+K'],
    ['CMD+SHIFT+k', 'Ctrl+Shift+K'],
    ['shift + alt + ctrl + x', 'Ctrl+Alt+Shift+X'],
    ['pgdn', 'PageDown'],
    ['PgUp', 'PageUp'],
    ['f5', 'F5'],
    ['shift+f12', 'Shift+F12'],
    ['escape', 'Esc'],
    ['ESC', 'Esc'],
    ['del', 'Delete'],
    ['Shift+ins', 'Shift+Insert'],
    ['return', 'Enter'],
    ['alt+shift+enter', 'Alt+Shift+Enter'],
    ['space', 'Space'],
    ['TAB', 'Tab'],
    ['ctrl+backspace', 'Ctrl+Backspace'],
    ['HOME', 'Home'],
    ['end', 'End'],
    ['alt+left', 'Alt+Left'],
    ['Ctrl++', 'Ctrl++'],
    ['Ctrl+Shift++', 'Ctrl+Shift++'],
    ['Num+', 'Num+'],
    ['Ctrl+Num+', 'Ctrl+Num+'],
    ['Alt+Num+', 'Alt+Num+'],
    ['Ctrl+Num-', 'Ctrl+Num-'],
    ['Num*', 'Num*'],
    ['ctrl+=', 'Ctrl+='],
    ['meta+super+x', 'x'],
    ['constructor', 'constructor'],
    ['__proto__+toString+x', 'x'],
    ['q', 'q'],
    ['Q', 'Q'],
    ['Shift+a', 'A'],
    ['shift+Ж', 'Ж'],
    ['Shift+1', 'Shift+1'],
    ['ctrl+ß', 'Ctrl+ß'],
    ['ctrl+é', 'Ctrl+É'],
    ['Ctrl+__proto__', 'Ctrl+__proto__'],
  ])('%s gives %s', (written, combo) => {
    expect(normalizeCombo(written)).toBe(combo);
  });
});

describe('Keymap', () => {
  const defaults = { copy: ['F5'], move: ['F6'], mkdir: ['F7'], 'zoom.in': ['Ctrl+=', 'ctrl++'], late: ['F9'] };

  it('normalizes the defaults and looks up both ways', () => {
    const map = new Keymap(defaults);
    expect(map.keysFor('zoom.in')).toEqual(['Ctrl+=', 'Ctrl++']);
    expect(map.commandFor('Ctrl++')).toBe('zoom.in');
    expect(map.keysFor('unknown')).toEqual([]);
    expect(Object.keys(map.all())).toEqual(Object.keys(defaults));
  });

  it('an override claims its combo from every default and ignores unknown ids', () => {
    const map = new Keymap(defaults, { copy: ['f6'], nothing: ['F7'] });
    expect(map.commandFor('F6')).toBe('copy');
    expect(map.keysFor('copy')).toEqual(['F6']);
    expect(map.keysFor('move')).toEqual([]);
    expect(map.commandFor('F5')).toBeUndefined();
    expect(map.commandFor('F7')).toBe('mkdir');
  });

  it('two overrides on one combo: the later row wins and alone lists it; a non-list override is ignored', () => {
    const map = new Keymap(defaults, { late: ['F2'], copy: ['F2', 'F3'], move: 'F8' as unknown as string[] });
    expect(map.keysFor('copy')).toEqual(['F3']);
    expect(map.keysFor('late')).toEqual(['F2']);
    expect(map.commandFor('F2')).toBe('late');
    expect(map.keysFor('move')).toEqual(['F6']);
  });

  it('binds a key as the reading gives it: a plain q is the typed q, German Ctrl+ß is Ctrl+ß', () => {
    const map = new Keymap(defaults, { copy: ['q'], move: ['Ctrl+ß'] });
    const typed = (init: KeyboardEventInit) => map.commandFor(comboFromEvent(new KeyboardEvent('keydown', init)));
    expect([
      typed({ key: 'q', code: 'KeyQ' }),
      typed({ key: 'Q', code: 'KeyQ', shiftKey: true }),
      typed({ key: 'ß', code: 'Minus', ctrlKey: true }),
    ]).toEqual(['copy', undefined, 'move']);
  });

  it('treats stored ids that name object prototype members as unknown, and keeps only the texts of a list', () => {
    const stored = JSON.parse('{"toString": ["F1"], "__proto__": ["F2"], "constructor": ["F3"], "copy": [5, "F8", null]}');
    const map = new Keymap(defaults, stored);
    expect([map.commandFor('F1'), map.commandFor('F2'), map.commandFor('F3'), map.keysFor('toString'), map.keysFor('__proto__')]).toEqual([
      undefined, undefined, undefined, [], [],
    ]);
    expect([map.keysFor('copy'), Object.keys(map.all())]).toEqual([['F8'], Object.keys(defaults)]);
  });
});
