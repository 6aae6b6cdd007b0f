// The multi-rename tool's name functions as tables: character ranges, masks, search and replace, case
// conversion, new names and the plan's row errors.
process.env.TZ = 'UTC';
import { describe, expect, it } from 'vitest';
import { convertCase } from '../src/rename/letter_case';
import { charRange, expandMask, splitNameExt } from '../src/rename/mask';
import { type NameRules, newNameOf, planRenames } from '../src/rename/plan';
import { searchReplace } from '../src/rename/search_replace';
import { renameDefaults, type CaseMode, type RenameEntry, type RenameSettings } from '../src/rename/settings';

const settings = (over: Partial<RenameSettings> = {}): RenameSettings => ({ ...renameDefaults, ...over });
const file = (name: string, mtime = 0): RenameEntry => ({ name, isDir: false, size: 1, mtime });
const folder = (name: string): RenameEntry => ({ name, isDir: true, size: 0, mtime: 0 });

describe('splitNameExt', () => {
  it.each([
    ['archive.tar.gz', false, ['archive.tar', 'gz']],
    ['.profile', false, ['.profile', '']],
    ['readme', false, ['readme', '']],
    ['photos.2024', true, ['photos.2024', '']],
  ] as const)('%s (folder %s)', (name, isDir, expected) => {
    expect(splitNameExt(name, isDir)).toEqual(expected);
  });
});

describe('charRange', () => {
  it.each([
    ['abcdef', '2-4', 'bcd'],
    ['abcdef', '2,3', 'bcd'],
    ['abcdef', '-2', 'ef'],
    ['abcdef', '3', 'c'],
    ['abcdef', '-3-', 'def'],
    ['abcdef', '2--2', 'bcde'],
    ['abcdef', '4-2', ''],
    ['abcdef', '9', ''],
    ['abcdef', '5-20', 'ef'],
    ['abcdef', '0-2', 'ab'],
    ['abcdef', '-9-2', 'ab'],
    ['abcdef', '-10', 'abcdef'],
    ['abcdef', 'x', ''],
    ['a😀b👍🏽c', '2-4', '😀b👍🏽'],
    ['a😀b👍🏽c', '-2', '👍🏽c'],
    ['élan', '1', 'é'],
  ])('%s [%s] gives "%s"', (text, range, expected) => {
    expect(charRange(text, range)).toBe(expected);
  });
});

describe('expandMask', () => {
  // 2024-03-07 09:05:04 UTC
  const dated = file('abcdef.txt', Date.UTC(2024, 2, 7, 9, 5, 4));
  it.each([
    ['[N]', 'abcdef'],
    ['[N2-4]', 'bcd'],
    ['[N-2]', 'ef'],
    ['[N9]', ''],
    ['[E]', 'txt'],
    ['[E1]', 't'],
    ['[Y]-[M]-[D] [h]:[n]:[s]', '2024-03-07 09:05:04'],
    ['[y][Mxyz]', '2403'],
    ['[P]', 'Holiday'],
    ['[[N]] [N]', '[N] abcdef'],
    ['a]]b[[c', 'a]b[c'],
    ['[X] [Q1-2]', '[X] [Q1-2]'],
    ['[N', '[N'],
    ['[C]', '003'],
    ['[C10+5:2]', '20'],
    ['[C+10]', '021'],
    ['[C:1]', '3'],
    ['[C7]', '009'],
    ['[Cx]', '[Cx]'],
  ])('%s gives "%s"', (mask, expected) => {
    expect(expandMask(mask, dated, 2, settings({ digits: 3 }), 'Holiday')).toBe(expected);
  });

  it('counts a counter down with a negative step, and takes the present time when mtime is 0', () => {
    expect(expandMask('[C]', dated, 2, settings({ start: 1, step: -1, digits: 2 }), '')).toBe('-01');
    expect(expandMask('[Y]', file('a'), 0, settings(), '')).toBe(String(new Date().getUTCFullYear()));
  });
});

describe('searchReplace', () => {
  it.each([
    ['a-b-c', { search: '*-*', replace: '*_*' }, 'a_b-c'],
    ['photo.jpeg', { search: '*.jpeg', replace: '*.jpg' }, 'photo.jpg'],
    ['a.jpeg b.tiff', { search: 'jpeg|tiff', replace: 'jpg|tif' }, 'a.jpg b.tif'],
    ['a.JPEG', { search: 'jpeg|tiff', replace: 'jpg|tif' }, 'a.jpg'],
    ['abcab', { search: 'a|b', replace: 'x' }, 'xxcxx'],
    ['abcab', { search: 'a', replace: 'x', once: true }, 'xbcab'],
    ['Aa', { search: 'a', replace: 'x', caseSensitive: true }, 'Ax'],
    ['a$b', { search: '$', replace: '$&$1' }, 'a$&$1b'],
    ['a+b(1)', { search: '+?(', replace: '[*]' }, 'a[b]1)'],
    ['x.y', { search: '.?', replace: '!' }, 'x!'],
    ['IMG_2024_01', { search: '(\\w+)_(\\d+)_(\\d+)', replace: '$3-$2-$1', regex: true }, '01-2024-IMG'],
    ['aaa', { search: 'a', replace: 'b', regex: true, once: true }, 'baa'],
    ['abc', { search: '(', replace: 'x', regex: true }, 'abc'],
    // Expressions compile without flags: escapes of plain characters and a lone brace are literal.
    ['a-b x_y a{', { search: 'a\\-b|x\\_y|a{', replace: 'z', regex: true }, 'z z z'],
    ['same', { search: '', replace: 'x' }, 'same'],
    ['a||b', { search: '||', replace: 'x' }, 'a||b'],
  ] as [string, Partial<RenameSettings>, string][])('%s with %j gives %s', (text, over, expected) => {
    expect(searchReplace(text, settings(over))).toBe(expected);
  });
});

describe('convertCase', () => {
  it.each([
    ['élan vital', 'words', 'Élan Vital'],
    ['my_file-name(x)[y]{z}.a b', 'words', 'My_File-Name(X)[Y]{Z}.A B'],
    ['hELLO World', 'first', 'Hello world'],
    ['straße', 'upper', 'STRASSE'],
    ['ÉLAN', 'lower', 'élan'],
    ['MiXeD', 'unchanged', 'MiXeD'],
    ['', 'first', ''],
  ] as [string, CaseMode, string][])('%s as %s gives %s', (text, mode, expected) => {
    expect(convertCase(text, mode)).toBe(expected);
  });
});

describe('newNameOf', () => {
  it.each([
    [file('my_file-name.txt'), { caseMode: 'words' }, 'My_File-Name.txt'],
    [file('my_file-name.txt'), { caseMode: 'upper' }, 'MY_FILE-NAME.TXT'],
    [file('photo.jpeg'), { search: '*.jpeg', replace: '*.jpg', inExt: true }, 'photo.jpg'],
    [file('photo.jpeg'), { search: 'jpeg', replace: 'jpg' }, 'photo.jpeg'],
    [file('a.b.c'), { search: 'b.c', replace: 'x', inExt: true }, 'a.x'],
    [file('README'), { search: 'ME', replace: 'YOU', inExt: true }, 'READYOU'],
    [folder('photos.2024'), { extMask: 'zip', mask: '[N]_x' }, 'photos.2024_x'],
    [file('a.txt'), { mask: '  [N] ', extMask: 'md ' }, '[N] .md'.replace('[N]', 'a')],
    [file('a.txt'), { mask: '[N]', extMask: '' }, 'a'],
  ] as [RenameEntry, Partial<RenameSettings>, string][])('%j with %j gives %s', (entry, over, expected) => {
    expect(newNameOf(entry, 0, settings(over), '')).toBe(expected);
  });
});

describe('planRenames', () => {
  const plan = (names: string[], over: Partial<RenameSettings>, all: string[] = names) =>
    planRenames(names.map((n) => file(n)), settings(over), all, 'dir').map((row) => [row.from, row.to, row.error ?? '']);

  it('flags invalid names, forbidden characters, a name two files would get, and a name another file has', () => {
    expect(plan(['a.txt', 'b.txt'], { mask: '[N].' , extMask: '' })).toEqual([
      ['a.txt', 'a.', 'Invalid name.'],
      ['b.txt', 'b.', 'Invalid name.'],
    ]);
    expect(plan(['a.txt'], { mask: '' , extMask: '' })[0][2]).toBe('Invalid name.');
    expect(plan(['a.txt', 'b.txt'], { mask: '[N]/x' }).map((r) => r[2])).toEqual(Array(2).fill('Names cannot contain / or \\.'));
    expect(plan(['a.txt'], { mask: '[N]\\' })[0][2]).toBe('Names cannot contain / or \\.');
    expect(plan(['a.txt', 'B.txt', 'c.txt'], { mask: 'x', caseMode: 'unchanged' }).map((r) => r[2])).toEqual(Array(3).fill('Two files would get this name.'));
    expect(plan(['a.txt', 'b.TXT'], { mask: 'same' }).map((r) => r[2])).toEqual(['Two files would get this name.', 'Two files would get this name.']);
    expect(plan(['a.txt'], { mask: 'KEEP' }, ['a.txt', 'keep.txt'])).toEqual([['a.txt', 'KEEP.txt', 'Another file already has this name.']]);
  });

  it('takes on desktop drives every character but / and \\ and NUL; inside a zip only what Windows takes', () => {
    const names = ['a:b.txt', 'q"u?o*t<e>|.txt', 'tab\tname.txt'];
    const errors = (rules: NameRules) => planRenames(names.map((n) => file(n)), settings({}), names, 'dir', rules).map((row) => row.error ?? '');
    expect(errors('linux')).toEqual(['', '', '']);
    expect(errors('zip')).toEqual(Array(3).fill('Names cannot contain \\ / : * ? " < > |'));
  });

  it('allows swaps and shifts among the files being renamed, and keeps unchanged rows clean', () => {
    expect(plan(['a', 'b'], { search: 'a|b', replace: 'b|a' })).toEqual([
      ['a', 'b', ''],
      ['b', 'a', ''],
    ]);
    expect(plan(['1', '2', '3'], { mask: '[C]', start: 2 })).toEqual([
      ['1', '2', ''],
      ['2', '3', ''],
      ['3', '4', ''],
    ]);
    expect(plan(['a.txt', 'b.txt'], {})).toEqual([
      ['a.txt', 'a.txt', ''],
      ['b.txt', 'b.txt', ''],
    ]);
  });

  it('numbers three files 001, 002, 003 and [C10+5:2] 10, 15, 20', () => {
    expect(plan(['x', 'y', 'z'], { mask: '[C]', digits: 3 }).map((r) => r[1])).toEqual(['001', '002', '003']);
    expect(plan(['x', 'y', 'z'], { mask: '[C10+5:2]' }).map((r) => r[1])).toEqual(['10', '15', '20']);
  });
});
