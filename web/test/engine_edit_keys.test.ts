// The text-editing keys the page asks the engine for itself: only where the layout types no Latin letter, only
// for a key no handler took, each combo for its own command, and the key's own action kept when the engine
// refuses the command.
import { afterEach, describe, expect, it } from 'vitest';
import { engineEditKey } from '../src/ui/engine_edit_keys';

interface Case {
  key: string;
  code: string;
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  taken?: boolean; // a handler before prevented the key's default action
  engineDoes?: boolean; // what execCommand answers (true unless said)
}

function pressed(c: Case): { commands: string[]; prevented: boolean } {
  const commands: string[] = [];
  // jsdom has no editing commands: the engine here notes each it is asked for
  Object.defineProperty(document, 'execCommand', {
    configurable: true,
    value: (command: string) => {
      commands.push(command);
      return c.engineDoes ?? true;
    },
  });
  const { key, code, ctrlKey = false, shiftKey = false, altKey = false } = c;
  const event = new KeyboardEvent('keydown', { key, code, ctrlKey, shiftKey, altKey, cancelable: true });
  if (c.taken) event.preventDefault();
  engineEditKey(event);
  return { commands, prevented: event.defaultPrevented };
}

afterEach(() => {
  delete (document as { execCommand?: unknown }).execCommand;
});

describe('engineEditKey', () => {
  it.each<[string, Case, string[], boolean]>([
    ['Ctrl+A on a Greek layout selects all', { key: 'α', code: 'KeyA', ctrlKey: true }, ['selectAll'], true],
    ['Ctrl+C on a Russian layout copies', { key: 'с', code: 'KeyC', ctrlKey: true }, ['copy'], true],
    ['Ctrl+X on a Hebrew layout cuts', { key: 'ס', code: 'KeyX', ctrlKey: true }, ['cut'], true],
    ['Ctrl+V on an Arabic layout pastes', { key: 'ر', code: 'KeyV', ctrlKey: true }, ['paste'], true],
    ['a paste the engine refuses keeps the key\'s own action', { key: 'ر', code: 'KeyV', ctrlKey: true, engineDoes: false }, ['paste'], false],
    ['a Latin letter is the engine\'s own binding', { key: 'c', code: 'KeyC', ctrlKey: true }, [], false],
    ['a key a handler took is left alone', { key: 'с', code: 'KeyC', ctrlKey: true, taken: true }, [], true],
    ['Ctrl+Shift+C is another combo', { key: 'С', code: 'KeyC', ctrlKey: true, shiftKey: true }, [], false],
    ['Alt with the C key is another combo', { key: 'с', code: 'KeyC', altKey: true }, [], false],
    ['Ctrl+Z is no editing command of the engine\'s', { key: 'я', code: 'KeyZ', ctrlKey: true }, [], false],
    ['the letter alone types', { key: 'с', code: 'KeyC' }, [], false],
  ])('%s', (_, c, commands, prevented) => {
    expect(pressed(c)).toEqual({ commands, prevented });
  });
});
