// A file's bytes as the editor's text and back: character set, byte-order mark and line ends come back as
// they were, and an edit changes only the bytes of what was edited.
import { describe, expect, it } from 'vitest';
import { newFileForm, readFileText, UnwritableText, writeFileText } from '../src/viewer/text_form';

const utf8 = (text: string) => new TextEncoder().encode(text);
const bytes = (...parts: (string | number[])[]) => Uint8Array.from(parts.flatMap((part) => (typeof part === 'string' ? [...utf8(part)] : part)));

// Edits the text the way a user in a text area does, then writes it back. Plain arrays, since the encoder's
// arrays come from another realm than the test's.
function edited(file: Uint8Array, edit: (text: string) => string): number[] {
  const { text, form } = readFileText(file);
  return [...writeFileText(edit(text).split('\n'), text.split('\n'), form).bytes];
}

describe('reading a file as text', () => {
  it.each([
    ['UTF-8 with line feeds', bytes('a\nb\n'), 'a\nb\n', { charset: 'utf-8', bom: false, lineEnd: '\n', lineEnds: null }],
    ['CR LF throughout', bytes('a\r\nb\r\n'), 'a\nb\n', { charset: 'utf-8', bom: false, lineEnd: '\r\n', lineEnds: null }],
    ['CR alone throughout', bytes('a\rb\r'), 'a\nb\n', { charset: 'utf-8', bom: false, lineEnd: '\r', lineEnds: null }],
    ['mixed line ends', bytes('a\r\nb\nc\r\nd'), 'a\nb\nc\nd', { charset: 'utf-8', bom: false, lineEnd: '\r\n', lineEnds: ['\r\n', '\n', '\r\n'] }],
    ['a byte-order mark', bytes([0xef, 0xbb, 0xbf], 'é\n'), 'é\n', { charset: 'utf-8', bom: true, lineEnd: '\n', lineEnds: null }],
    ['two byte-order marks: the second is text', bytes([0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf], 'x'), '\ufeffx', { charset: 'utf-8', bom: true, lineEnd: '\n', lineEnds: null }],
    ['Latin-1', bytes('caf', [0xe9], ' cr', [0xe8], 'me\r\n'), 'café crème\n', { charset: 'latin-1', bom: false, lineEnd: '\r\n', lineEnds: null }],
    ['Windows-1252 signs and an undefined byte', bytes([0x80, 0x93, 0x81, 0x94]), '€“\u0081”', { charset: 'latin-1', bom: false, lineEnd: '\n', lineEnds: null }],
    ['UTF-8 cut in the middle of a character', bytes('ok', [0xc3]), 'okÃ', { charset: 'latin-1', bom: false, lineEnd: '\n', lineEnds: null }],
    ['nothing', bytes(), '', newFileForm],
  ])('%s', (_, file, text, form) => {
    expect(readFileText(file)).toEqual({ text, form });
  });
});

describe('writing it back', () => {
  const unchanged = [
    bytes('a\nb'),
    bytes('a\r\nb\r\n'),
    bytes('a\rb'),
    bytes('x\r\ny\nz\r\r\n'),
    bytes([0xef, 0xbb, 0xbf], 'a\r\n'),
    bytes('caf', [0xe9, 0x0d, 0x0a, 0x80, 0x9f, 0xff]),
    Uint8Array.from({ length: 4096 }, (_, i) => (i * 7919) % 256),
  ];
  it.each(unchanged.map((file, i) => [i, file]))('gives every byte back when nothing was changed (file %i)', (_, file) => {
    expect(edited(file, (text) => text)).toEqual([...file]);
  });

  it.each([
    ['CR LF: a new line gets CR LF', bytes('a\r\nb\r\n'), (t: string) => t + 'new\n', bytes('a\r\nb\r\nnew\r\n')],
    ['a byte-order mark stays', bytes([0xef, 0xbb, 0xbf], 'a'), (t: string) => t + 'b', bytes([0xef, 0xbb, 0xbf], 'ab')],
    ['Latin-1: typed letters are written in Latin-1', bytes('caf', [0xe9]), (t: string) => t + ' è€\n', bytes('caf', [0xe9, 0x20, 0xe8, 0x80, 0x0a])],
    ['mixed: lines around the change keep their ends', bytes('a\r\nb\nc\r\nd\ne'), (t: string) => t.replace('c\n', 'c\nnew\n'), bytes('a\r\nb\nc\r\nnew\r\nd\ne')],
    ['mixed: changed lines keep their ends when their number stays', bytes('a\nb\r\nc\nd\r\n'), (t: string) => t.replace('a', 'A').replace('c', 'C'), bytes('A\nb\r\nC\nd\r\n')],
    ['mixed: removed lines take their ends along', bytes('a\nb\r\nc\nd\r\n'), (t: string) => t.replace('b\nc\n', ''), bytes('a\nd\r\n')],
    ['mixed: a line added at the end', bytes('a\r\nb\r\nc\n'), (t: string) => t + 'd', bytes('a\r\nb\r\nc\nd')],
  ])('%s', (_, file, edit, expected) => {
    expect(edited(file, edit)).toEqual([...expected]);
  });

  it('refuses a character Latin-1 has no byte for, naming it', () => {
    const { text, form } = readFileText(bytes('caf', [0xe9]));
    expect(() => writeFileText([text + '→😀'], [text], form)).toThrow(new UnwritableText('→'));
    expect(() => writeFileText([text + '😀'], [text], form)).toThrow('Latin-1 has no "😀"');
  });

  it('answers the form the written file has, so that the next save starts from it', () => {
    const first = readFileText(bytes('a\r\nb\nc'));
    const once = writeFileText(`${first.text}\nd`.split('\n'), first.text.split('\n'), first.form);
    expect([...once.bytes]).toEqual([...bytes('a\r\nb\nc\r\nd')]);
    const twice = writeFileText(['a', 'b', 'c', 'd', 'e'], `${first.text}\nd`.split('\n'), once.form);
    expect([...twice.bytes]).toEqual([...bytes('a\r\nb\nc\r\nd\r\ne')]);
  });
});
