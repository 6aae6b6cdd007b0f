// Names with undecodable bytes in fields: shown with U+FFFD, and what the user kept of them handed back
// with the bytes they stand for.
import { describe, expect, it } from 'vitest';
import { editedText } from '../src/ui/shown_text';

// The byte 0xFF of a name as the core hands it over.
const FF = String.fromCodePoint(0x10ffff);

describe('editedText', () => {
  it.each([
    ['left as shown', `a${FF}b`, 'a\uFFFDb', `a${FF}b`],
    ['extended at the end', `a${FF}`, 'a\uFFFD.txt', `a${FF}.txt`],
    ['changed before the byte', `a${FF}b`, 'xa\uFFFDb', `xa${FF}b`],
    ['changed between two bytes', `${FF}a${FF}`, '\uFFFDzz\uFFFD', `${FF}zz${FF}`],
    ['typed anew', `a${FF}`, 'plain', 'plain'],
    ['a U+FFFD typed where none was', 'ab', 'a\uFFFDb', 'a\uFFFDb'],
  ])('%s', (_, original, typed, expected) => {
    expect(editedText(original, typed)).toBe(expected);
  });
});
